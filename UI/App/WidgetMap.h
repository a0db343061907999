#pragma once
// The map of what the operator sees, for a program that drives Tarvo as an operator would (the
// lab-day driver): with the environment variable TARVO_WIDGET_MAP naming a file, the GUI thread
// writes there, a few times a second, every shown top-level window and every shown widget in
// it, with its class, its object name, its place on the screen, whether it takes input and its
// text; the tabs of a tab bar and the rows of a list or table as entries of their own. The file
// is replaced whole (written beside it, then renamed), so a reader never sees half of it. Off
// (and nothing made) when the variable is not set.

#include <QObject>
#include <QString>
#include <QTimer>

class TWidgetMap : public QObject {
public:
    // The map the environment asks for, made on the GUI thread once the application exists;
    // nullptr when TARVO_WIDGET_MAP is not set.
    static TWidgetMap* StartFromEnvironment(QObject* parent);

    TWidgetMap(QString path, QObject* parent);

    // The map of the windows shown now, as the file holds it (one JSON document).
    static QByteArray Describe(qint64 sequence);

private:
    void Write();

    QString mPath;
    QTimer mTimer;
    qint64 mSequence = 0;
};

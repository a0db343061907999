#pragma once
// The communication log window: the host link's log ("logs/dcs.log") line by line, each line in
// the colour of what it records (banners and separators black, records sent green, received red,
// read from job files blue, a record's further lines in the colour of its header). It opens at
// the line after the last separator, so at the header of the latest record, and Clear deletes
// the file. Shown modally by the setup screen's "View Comm Log"; the file is read once at every
// showing and later writes are not followed.
//
// The file is read into one buffer; the list is a model over that buffer and the offsets of its
// lines, so a large log costs one copy of its bytes and two numbers and a colour per line. The
// log rolls "dcs.log" over at 512 thousand bytes; of a larger file (one put there by other means)
// only the last kMaxReadBytes are read, from the first whole line in them.

#include <QAbstractListModel>
#include <QColor>
#include <QDialog>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "UI/Items/Textitemunit.h"

class CLanguage;
class QListView;
class QPushButton;

// The lines of one reading of the log and their colours.
class TCommLogModel : public QAbstractListModel {
public:
    static constexpr int kLineHeight = 13;

    // Splits the text at every run of line breaks (no empty lines; a text of line breaks only
    // is one empty line) and colours each line.
    void SetText(std::string text);
    void Clear();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    int LineCount() const { return static_cast<int>(mLines.size()); }
    std::string_view Line(int index) const;
    QColor LineColour(int index) const;
    // The zero-based index of the line after the last separator line (five or more "=").
    int TopLine() const { return mTopLine; }
    // The widest line in the given font + 10 pixels: the list's horizontal extent.
    int MeasureExtent(const QFont& font);
    int GetExtent() const { return mExtent; }

    enum class TKind : uint8_t { Banner, Sent, Received, File, Continuation };
    static TKind KindOfLine(std::string_view line);
    static QColor ColourOf(TKind kind);

private:
    struct TLine {
        uint32_t offset;
        uint32_t length;
    };
    std::string mText;
    std::vector<TLine> mLines;
    std::vector<uint8_t> mColours;
    int mTopLine = 0;
    int mExtent = 0;
};

class TCommLogForm : public QDialog {
public:
    static constexpr const char* kSection = "Communications Log";
    // The most of the file's end that is read: more than the log's roll-over limit and the one
    // flush that may pass it.
    static constexpr int64_t kMaxReadBytes = int64_t{4} << 20;

    // `language`: what the window translates into (none: its English texts).
    explicit TCommLogForm(CLanguage* language, QWidget* parent = nullptr);
    ~TCommLogForm() override;

    // Reads the log again (what every showing does).
    void Reload();
    // Empties the list and deletes the log file.
    void ClearClicked();
    void RegisterTexts();

    QListView* GetList() const { return mList; }
    const TCommLogModel& GetModel() const { return mModel; }
    QPushButton* GetClearButton() const { return mClearButton; }
    QPushButton* GetOkButton() const { return mOkButton; }
    // The first line the list shows.
    int TopVisibleLine() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    CLanguage* mLanguage;
    TItemList mItems;
    TCommLogModel mModel;
    QListView* mList = nullptr;
    QPushButton* mOkButton = nullptr;
    QPushButton* mClearButton = nullptr;
};

#include "server/forms/VdlForm.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include "server/base/CommonData.h"
#include "server/forms/RandformBox.h"
#include "server/forms/SoftkeyList.h"
#include "server/forms/VdlComboBox.h"
#include "server/forms/VdlCommon.h"
#include "server/forms/VdlEdit.h"
#include "server/forms/VdlLabel.h"

namespace Corvan {

namespace {

QString SectionOfTag(const QString& section, int tag) {
    if (tag >= 100000)
        return "CommonText";
    if (tag >= 80000 && tag <= 89999)
        return "CommonAppText";
    return section;
}

QString SubText(const QString& section, int tag, int index) {
    return Q(ReadTextStr(S(SectionOfTag(section, tag)),
                         std::to_string(tag) + "_" + std::to_string(index)));
}

QString CaptionText(const QString& old, const QString& text) {
    return !text.isEmpty() && text != "?" ? text : old;
}

// The hint of a control: key minus the tag in the form's own section ("~" breaks a line).
QString HintText(const QString& oldHint, int tag, const QString& section, bool typeNameSections) {
    const QString text = Q(ReadTextStr(S(section), "-" + std::to_string(tag)));
    if (typeNameSections && text.isEmpty())
        return oldHint;
    if (text == "?" || text.isEmpty())
        return QString();
    QString hint;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '~') {
            hint += '\n';
            if (i + 1 < text.size() && text[i + 1] == '~')
                ++i;
        } else {
            hint += text[i];
        }
    }
    return hint;
}

// Items of a list: sub-key i for i = 0.. up to the count; the first empty text stops.
template <typename SetItem>
void ApplyItemTexts(const QString& section, int tag, int count, SetItem setItem) {
    for (int i = 0; i < count; ++i) {
        const QString text = SubText(section, tag, i);
        if (text.isEmpty())
            return;
        setItem(i, text);
    }
}

QTabWidget* TabOfPage(QWidget* page) {
    auto* stack = dynamic_cast<QStackedWidget*>(page->parentWidget());
    return stack != nullptr ? dynamic_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
}

}  // namespace

void ApplyControlTexts(QObject* control, const QString& section, bool typeNameSections,
                       const QString& formCaption) {
    const int tag = VdlTag(control);
    auto* vdlEdit = dynamic_cast<TVdlEdit*>(control);
    auto* vdlLabel = dynamic_cast<TVdlLabel*>(control);
    if (tag == 0 && vdlEdit == nullptr && vdlLabel == nullptr)
        return;
    const QString text = tag != 0 ? Q(ReadTextNr(S(section), tag)) : QString();
    const auto hint = [&](const QString& old) {
        return HintText(old, tag, section, typeNameSections);
    };
    auto* widget = dynamic_cast<QWidget*>(control);
    const bool showHint = VdlShowHint(control);

    if (auto* button = dynamic_cast<QPushButton*>(control)) {
        const QString caption = CaptionText(button->text(), text);
        button->setToolTip(hint(button->toolTip()));
        if (auto* soft = dynamic_cast<TSoftkeyButton*>(control)) {
            soft->setText(caption);
            tSkFlDaten levels = soft->SKFLDaten();
            levels[0].skfl_Caption = caption;
            for (int level = 1; level <= 3; ++level) {
                const QString levelCaption = SubText(section, tag, level);
                if (!levelCaption.isEmpty())
                    levels[static_cast<size_t>(level)].skfl_Caption = levelCaption;
            }
            soft->SetSKFLDaten(levels);
        } else {
            button->setText(caption);
        }
    } else if (vdlEdit != nullptr) {
        QString error = Q(GetErrorText(vdlEdit->ErrorMsgID()));
        vdlEdit->SetErrorMsg(error == "?" ? QString() : error);
        vdlEdit->setToolTip(hint(vdlEdit->toolTip()));
        vdlEdit->SetPlanoText(Q(GetErrorText(4)));
    } else if (vdlLabel != nullptr) {
        vdlLabel->SetCaption(CaptionText(vdlLabel->Caption(), text));
        if (showHint)
            vdlLabel->setToolTip(hint(vdlLabel->toolTip()));
    } else if (auto* label = dynamic_cast<QLabel*>(control)) {
        label->setTextFormat(Qt::PlainText);
        label->setText(CaptionText(label->text(), text));
        if (showHint)
            label->setToolTip(hint(label->toolTip()));
    } else if (auto* panel = dynamic_cast<TVdlPanel*>(control)) {
        panel->SetCaption(CaptionText(panel->Caption(), text));
        if (showHint)
            panel->setToolTip(hint(panel->toolTip()));
    } else if (auto* speed = dynamic_cast<QToolButton*>(control)) {
        speed->setText(CaptionText(speed->text(), text));
        if (showHint)
            speed->setToolTip(hint(speed->toolTip()));
    } else if (auto* check = dynamic_cast<QAbstractButton*>(control)) {
        // Check boxes and radio buttons.
        check->setText(CaptionText(check->text(), text));
        if (showHint)
            check->setToolTip(hint(check->toolTip()));
    } else if (QTabWidget* tabs = widget != nullptr ? TabOfPage(widget) : nullptr) {
        const int index = tabs->indexOf(widget);
        tabs->setTabText(index, CaptionText(tabs->tabText(index), text));
        if (showHint)
            tabs->setTabToolTip(index, hint(tabs->tabToolTip(index)));
    } else if (auto* action = dynamic_cast<QAction*>(control)) {
        action->setText(CaptionText(action->text(), text));
        action->setToolTip(hint(action->toolTip()));
    } else if (auto* dialog = dynamic_cast<QFileDialog*>(control)) {
        dialog->setWindowTitle(!text.isEmpty() && text != "?" ? text : formCaption);
    } else if (auto* vdlCombo = dynamic_cast<TVdlComboBox*>(control)) {
        vdlCombo->setToolTip(hint(vdlCombo->toolTip()));
        const int selected = vdlCombo->currentIndex();
        for (int i = 0; i < vdlCombo->count(); ++i) {
            const int k = vdlCombo->ItemObject(i).f_OrgItemIndex;
            vdlCombo->SetItemText(i, SubText(section, tag, k));
        }
        vdlCombo->setCurrentIndex(selected);
    } else if (auto* combo = dynamic_cast<QComboBox*>(control)) {
        combo->setToolTip(hint(combo->toolTip()));
        const int selected = combo->currentIndex();
        ApplyItemTexts(section, tag, combo->count(),
                       [&](int i, const QString& t) { combo->setItemText(i, t); });
        combo->setCurrentIndex(selected);
    } else if (auto* group = dynamic_cast<QGroupBox*>(control)) {
        group->setTitle(CaptionText(group->title(), text));
    } else if (auto* list = dynamic_cast<QListWidget*>(control)) {
        list->setToolTip(hint(list->toolTip()));
        const int selected = list->currentRow();
        ApplyItemTexts(section, tag, list->count(),
                       [&](int i, const QString& t) { list->item(i)->setText(t); });
        list->setCurrentRow(selected);
    } else if (auto* shape = dynamic_cast<TRandformBox*>(control)) {
        shape->setToolTip(hint(shape->toolTip()));
    }
}

TVdlForm::TVdlForm(QWidget* parent) : QDialog(parent) {}

TVdlForm::~TVdlForm() = default;

QString TVdlForm::TextSectionName() const {
    return fTextSectionNameIsTypeName ? QString(metaObject()->className()) : objectName();
}

QStringList TVdlForm::ClassChain() const {
    QStringList chain;
    for (const QMetaObject* m = metaObject(); m != nullptr && m != &TVdlForm::staticMetaObject;
         m = m->superClass()) {
        chain.prepend(m->className());
    }
    return chain;
}

QString TVdlForm::ReadCaption(const QString& section) const {
    if (StoreTextActive())
        return QString();
    return Q(ReadTextStr(S(section), "Caption"));
}

QString TVdlForm::ReadCaption() const {
    return ReadCaption(objectName());
}

void TVdlForm::SetupFormTexts(const QString& section) {
    if (StoreTextActive())
        return;
    QString caption = ReadCaption(section);
    if (caption.isEmpty() && VdlTag(this) != 0)
        caption = Q(ReadTextNr(S(section), VdlTag(this)));
    setWindowTitle(caption);
    for (QObject* child : findChildren<QObject*>())
        ApplyControlTexts(child, section, fTextSectionNameIsTypeName, windowTitle());
}

void TVdlForm::SetupForm() {
    if (fTextSectionNameIsTypeName) {
        for (const QString& name : ClassChain())
            SetupFormTexts(name);
    } else {
        SetupFormTexts(objectName());
    }
}

void TVdlForm::ResetSoftkeyBars() {
    TSoftkeyList* first = nullptr;
    for (QWidget* w : findChildren<QWidget*>()) {
        auto* bar = dynamic_cast<TSoftkeyList*>(w);
        if (bar == nullptr)
            continue;
        bar->SetActiveSkFktLevel(tSkFktLevel::skfl_00);
        if (first == nullptr && bar->isVisibleTo(this) && bar->isEnabledTo(this))
            first = bar;
    }
    if (first == nullptr)
        return;
    while (first->ParentBar() != nullptr)
        first = first->ParentBar();
    first->show();
}

void TVdlForm::AfterShow() {
    if (auto* edit = dynamic_cast<TVdlEdit*>(focusWidget()))
        edit->selectAll();
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(200);
    connect(timer, &QTimer::timeout, this, [this, timer] {
        GuardHandler("form ready", [&] {
            if (OnFormReady)
                OnFormReady(timer);
        });
        timer->deleteLater();
    });
    timer->start();
}

void TVdlForm::Show() {
    if (!isVisible())
        ResetSoftkeyBars();
    SetupForm();
    QDialog::show();
    AfterShow();
}

int TVdlForm::ShowModal() {
    if (!isVisible())
        ResetSoftkeyBars();
    SetupForm();
    const int result = exec();
    AfterShow();
    return result;
}

void TVdlForm::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (StoreTextActive() && event->key() == Qt::Key_T && mods == Qt::ControlModifier)
        GuardHandler("text-file generation", [] { GenerateTextFiles(); });
    QDialog::keyPressEvent(event);
}

}  // namespace Corvan

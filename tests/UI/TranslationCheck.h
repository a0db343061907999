#pragma once
// The check that goes with the layout check of a screen in a language: every caption item of the
// screen (labels, buttons, group boxes, pages, tabs, the window title) whose section and key have
// a row in the language's table shows that row's text on its control. An item that shares its
// control and has given it up (SetAlternate) and a button that copies another control's caption
// are passed over; so are the items a screen writes its own texts over, named in `ownTexts`.
//
//   uitest::LanguageScope current(language);
//   const auto findings = uitest::CheckTranslations(form.GetItems(), language);
//   QVERIFY2(findings.empty(), uitest::DescribeLayout(findings).c_str());
//
// The texts are compared as the operator reads them: a line break that a caption was wrapped at
// counts as the blank it replaced (or as nothing, between Chinese characters or after a hyphen),
// and "&&" as the one ampersand it shows. A window title reads the row and may go on (the
// build's mark).

#include <QRegularExpression>
#include <QTabBar>
#include <set>
#include <string>
#include <vector>

#include "LayoutCheck.h"
#include "UI/Items/CaptionItems.h"
#include "UI/Items/Languageunit.h"

namespace uitest {

namespace translationdetail {

inline QString Comparable(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("&"));
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

// What the item's control shows: a tab bar shows its tabs one under another.
inline QString Shown(CCaptionItem& item) {
    QWidget* control = item.GetCaptionControl();
    if (const auto* tabs = qobject_cast<const QTabBar*>(control)) {
        QStringList texts;
        for (int i = 0; i < tabs->count(); ++i) {
            texts.push_back(tabs->tabText(i));
        }
        return texts.join('\n');
    }
    return NControls::CaptionOf(control);
}

}  // namespace translationdetail

inline std::vector<TLayoutFinding> CheckTranslations(const TItemList& items, const TLookup& lookup,
                                                     const std::set<std::string>& ownTexts = {}) {
    using namespace translationdetail;
    std::vector<TLayoutFinding> findings;
    if (!lookup) {
        return findings;
    }
    for (CTextItem* item : items) {
        auto* caption = dynamic_cast<CCaptionItem*>(item);
        if (caption == nullptr || caption->GetCaptionControl() == nullptr ||
            ownTexts.count(caption->GetKey()) != 0) {
            continue;
        }
        if (const auto* alternate = dynamic_cast<const CAlternateCaptionItem*>(caption);
            alternate != nullptr && !alternate->IsCaptionManaged()) {
            continue;
        }
        // A button that copies its caption from another control has no text of its own.
        if (caption->GetEnglish().isEmpty()) {
            continue;
        }
        const QString row =
            QString::fromStdString(lookup(caption->GetSection(), caption->GetKey()));
        if (row.isEmpty()) {
            continue;
        }
        const QString shown = Shown(*caption);
        // A window's title may carry the build's mark after the screen's own.
        const bool title = dynamic_cast<const CFormItem*>(caption) != nullptr;
        if (title ? !Comparable(shown).startsWith(Comparable(row))
                  : Comparable(shown) != Comparable(row)) {
            findings.push_back({caption->GetSection() + " / " + caption->GetKey(),
                                "shows \"" + shown.toStdString() + "\", its row reads \"" +
                                    row.toStdString() + "\""});
        }
    }
    return findings;
}

// With the table of the language of that id, as the current language manager holds it.
inline std::vector<TLayoutFinding> CheckTranslations(const TItemList& items, int language,
                                                     const std::set<std::string>& ownTexts = {}) {
    CLanguage* manager = CLanguage::Current();
    return CheckTranslations(items, manager != nullptr ? manager->LookupFor(language) : TLookup(),
                             ownTexts);
}

}  // namespace uitest

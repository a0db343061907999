// The text-file generation of the form base on a fixture: one run over a form brings the German
// master file and an English file up to date, and logs every change.

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "FormsTestSupport.h"
#include "server/forms/VdlCommon.h"
#include "server/forms/VdlForm.h"

using namespace Corvan;

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const std::string kFixtures = std::string(TARVO_FIXTURES_DIR) + "/server-forms/";

}  // namespace

TEST(TextGeneration, OneRunAddsModifiesSetsAsideAndTranslatesAgainstTheFixture) {
    const std::string folder = formstest::UseTexts("textgen", "");
    for (const char* name : {"Hostde.txt", "Hosten.txt"})
        std::filesystem::copy_file(kFixtures + name, folder + "/" + name,
                                   std::filesystem::copy_options::overwrite_existing);
    formstest::BoxRecorder boxes;
    const std::vector<std::string> others{folder + "/Hosten.txt"};
    EnableStoreText(folder + "/Hostde.txt", &others, true);
    {
        TVdlForm form;
        form.setObjectName("GenForm");
        form.setWindowTitle("Neuer Titel");
        auto* start = new QPushButton("*Neuer Start*", &form);  // stars are design marks
        SetVdlTag(start, 10);
        start->setToolTip("Start-Hinweis");
        auto* same = new QLabel("Gleich", &form);
        SetVdlTag(same, 11);
        auto* fresh = new QLabel("Neu", &form);
        SetVdlTag(fresh, 12);
        fresh->setToolTip("Neuer Hinweis");
        auto* list = new QListWidget(&form);
        SetVdlTag(list, 13);
        list->addItems({"Eins", "Zwei", "Drei"});
        auto* untagged = new QLabel("Ohne Nummer", &form);
        untagged->setObjectName("lbl_Untagged");
        GenerateTextFiles();
    }
    DisableStoreText();
    EXPECT_EQ(ReadAll(folder + "/Hostde.txt"), ReadAll(kFixtures + "Hostde.expected.txt"));
    EXPECT_EQ(ReadAll(folder + "/Hosten.txt"), ReadAll(kFixtures + "Hosten.expected.txt"));
    const std::string log = ReadAll(folder + "/Log.txt");
    for (const char* line :
         {"Text modified: Alter Start", "Text new: 12=Neu", "Text unused: 13_5=Verwaist",
          "Text unused: 99=Ohne Steuerelement", "Tag missing: Component: lbl_Untagged"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_NE(boxes.Boxes().back().text.find("Textfile generation is done"), std::string::npos);
}

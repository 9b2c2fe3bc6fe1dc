// The settings object reads INI text by explicit rules: the wrong kind reads as absent,
// and the command line's Qt-free reader sees what the app wrote.

#include "app/settings.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <fstream>

#include <gtest/gtest.h>

#include "platform/user_defaults.h"

namespace korvane {
namespace {

TEST(Settings, ParsesEachKindAndRefusesTheWrongOne) {
    QTemporaryDir folder;
    const QString file = folder.filePath("Korvane.conf");
    {
        std::ofstream out(file.toStdString());
        out << "[General]\n"
               "flag=TRUE\nzero=0\nbadFlag=yes\n"
               "count=42\nhuge=99999999999999999999\nhalf=1.5\n"
               "word=dark\nlist=Everyday,Coding\nnotNumber=nan\n";
    }
    Settings settings(file);
    EXPECT_EQ(settings.boolValue("flag"), std::optional<bool>(true));
    EXPECT_EQ(settings.boolValue("zero"), std::optional<bool>(false));
    EXPECT_EQ(settings.boolValue("badFlag"), std::nullopt);
    EXPECT_TRUE(settings.boolValue("badFlag", true));
    EXPECT_EQ(settings.integerValue("count"), std::optional<qint64>(42));
    EXPECT_EQ(settings.integerValue("huge"), std::nullopt);
    EXPECT_EQ(settings.integerValue("half"), std::nullopt);
    EXPECT_EQ(settings.doubleValue("half"), std::optional<double>(1.5));
    EXPECT_EQ(settings.doubleValue("notNumber"), std::nullopt);
    EXPECT_EQ(settings.doubleValue("word"), std::nullopt);
    EXPECT_EQ(settings.stringValue("word"), std::optional<QString>("dark"));
    EXPECT_EQ(settings.stringValue("list"), std::optional<QString>("Everyday,Coding"));
    EXPECT_EQ(settings.stringValue("missing"), std::nullopt);
}

TEST(Settings, WritesAnnounceTheKeyAndReachTheCommandLineReader) {
    QTemporaryDir home;
    const std::string file = userDefaultsFile(home.path().toStdString());
    Settings settings(QString::fromStdString(file));
    QSignalSpy spy(&settings, &Settings::changed);
    settings.setValue("includeContainers", true);
    settings.setValue("usageProfiles", QString("Everyday,Coding"));
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toString(), "includeContainers");
    EXPECT_EQ(readUserDefaultBool(home.path().toStdString(), "includeContainers"), std::optional<bool>(true));
    Settings again(QString::fromStdString(file));
    EXPECT_EQ(again.stringValue("usageProfiles"), std::optional<QString>("Everyday,Coding"));
    settings.remove("includeContainers");
    EXPECT_FALSE(Settings(QString::fromStdString(file)).contains("includeContainers"));
}

}  // namespace
}  // namespace korvane

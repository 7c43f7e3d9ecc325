/*
 * Gives each test fresh program state in a temporary home and takes both away afterwards. Tests
 * derive from it or alias it, then write the common INI before they load the language.
 */
#pragma once

#include "app/Language.h"
#include "app/Settings.h"
#include "app/SharedState.h"
#include "support/TestEnv.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>

// A private home with the program's folders as start-up sets them, and an empty language table.
class Foundation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Created before the special folders are asked for, so that the paths below are formed
        // with the temporary home in place.
        home = std::make_unique<qm::test::TempHome>();
        qm::app::resetState();
        auto& s = qm::app::state().settings;
        s.TemplateDir = qm::app::GetSpecialFolder(qm::app::Csidl::CommonAppData) + QStringLiteral("Quillmar/");
        s.LangIniPath = s.TemplateDir + QStringLiteral("Quillmar.ini");
        s.UserIniPath = qm::app::GetSpecialFolder(qm::app::Csidl::AppData) + QStringLiteral("Quillmar/Quillmar.ini");
        QDir().mkpath(s.TemplateDir);
        QDir().mkpath(qm::app::GetSpecialFolder(qm::app::Csidl::AppData) + QStringLiteral("Quillmar"));
        qm::app::LangTable().clear();
    }
    void TearDown() override
    {
        // A test may have registered a window that was local to its body and no longer exists
        // here, so the pointer is dropped first.
        qm::app::SetLanguageWindow(nullptr);
        qm::app::LangTable().clear();
        qm::app::resetState();
        home.reset();
    }

    QString commonIni() const { return qm::app::state().settings.LangIniPath; }
    void writeCommonIni(const QByteArray& text) { qm::test::writeFile(commonIni(), text); }

    std::unique_ptr<qm::test::TempHome> home;
};

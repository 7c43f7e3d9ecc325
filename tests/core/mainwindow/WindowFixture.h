#pragma once

// A main window in a private HOME, with message boxes and shell verbs answered instead of shown.

#include "app/Form1.h"
#include "app/Settings.h"
#include "app/SharedState.h"
#include "platform/win/Events.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Shell.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace qm::test {

// Runs the action on the modal dialog of type D that the next call shows. When another window is
// modal instead, that is a failure and any dialog of type D is closed, so the call returns.
template <class D>
void onNextModal(std::function<void(D&)> action)
{
    QTimer::singleShot(0, [action] {
        auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!d) {
            ADD_FAILURE() << "the dialog is not shown";
            for (QWidget* t : QApplication::topLevelWidgets())
                if (auto* other = qobject_cast<D*>(t))
                    other->reject();
            return;
        }
        action(*d);
    });
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app::resetState();
        win::resetBeepCount();
    }

    QString commonDir() const { return home.dataHome() + QStringLiteral("/Quillmar/"); }
    QString userIni() const { return home.configHome() + QStringLiteral("/Quillmar/Quillmar.ini"); }
    QString userValue(const QString& section, const QString& key) const
    {
        return app::ReadIni(section, key, QStringLiteral("<missing>"), userIni());
    }

    // The window with the paths of start-up set, without the link to the PIM program.
    std::unique_ptr<app::Form1> windowWithPaths()
    {
        auto w = std::make_unique<app::Form1>();
        app::AppSettings& s = app::state().settings;
        s.TemplateDir = commonDir();
        s.LangIniPath = s.TemplateDir + QStringLiteral("Quillmar.ini");
        s.UserIniPath = userIni();
        QDir().mkpath(s.TemplateDir);
        QDir().mkpath(home.configHome() + QStringLiteral("/Quillmar"));
        return w;
    }

    TempHome home;
    win::MessageBoxScript boxes;
    win::ShellScript shell;
};

} // namespace qm::test

#pragma once

// One Word instance for the whole test program, and small templates made through it.

#include "platform/automation/CreateObject.h"
#include "platform/office/ProgIds.h"
#include "platform/office/word/Word.h"

#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/text/XTextDocument.hpp>

#include <QDir>
#include <QString>

#include <functional>

#include <gtest/gtest.h>

namespace qm::office::test {

using namespace qm::office::word;

inline std::shared_ptr<Application>& sharedWord()
{
    static std::shared_ptr<Application> app;
    if (!app) {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        registerProgIds();
        app = Application::from(automation::CreateObject(QStringLiteral("Word.Application")));
    }
    return app;
}

inline Reference<css::text::XTextDocument> unoDoc(const Document& d)
{
    return Reference<css::text::XTextDocument>(d.component(), UNO_QUERY_THROW);
}

inline QString tempPath(const QString& name)
{
    QDir().mkpath(QDir::tempPath());
    return QDir::tempPath() + QLatin1Char('/') + name;
}

// A template file made by building a blank document and saving it with a Word filter.
inline QString makeTemplate(const QString& name, const std::function<void(Document&)>& build)
{
    auto app = sharedWord();
    Document d = app->Documents().Add();
    build(d);
    const QString path = tempPath(name);
    const QString filter = name.endsWith(QLatin1String(".dot")) ? QStringLiteral("MS Word 97 Vorlage")
                         : name.endsWith(QLatin1String(".ott")) ? QStringLiteral("writer8_template")
                                                                 : QStringLiteral("MS Word 2007 XML Template");
    Reference<css::frame::XStorable>(d.component(), UNO_QUERY_THROW)
        ->storeToURL(toOU(fileUrl(path)), props({prop("FilterName", Any(toOU(filter))), prop("Overwrite", Any(true))}));
    d.Close(false);
    return path;
}

// Plain text typed into a document: CR starts a paragraph.
inline void type(Document& d, const QString& text) { d.Selection().TypeText(text); }

inline QString cr(const QString& s)
{
    QString o = s;
    o.replace(QLatin1Char('\n'), QChar(13));
    return o;
}

} // namespace qm::office::test

// Replace-alls over every story, put off until the document's next call and then made in one
// call into the office (inoffice/StoryReplace.cpp): a print run's item makes some thirty of them
// in a row, each a story walk and a search per story over the pipe otherwise.

#include "platform/office/word/Detail.h"
#include "platform/office/word/Wildcards.h"
#include "platform/automation/Resume.h"

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/task/XJob.hpp>


namespace qm::office::word {

using automation::raise;
using namespace detail;

namespace {

bool plainText(const QList<ReplacementPart>& parts)
{
    return parts.size() <= 1 && (parts.isEmpty() || parts[0].kind == ReplacementPart::Text);
}

Sequence<Any> encode(const StoryReplace& r)
{
    Sequence<sal_Int32> kinds(r.parts.size());
    Sequence<rtl::OUString> texts(r.parts.size());
    for (int i = 0; i < r.parts.size(); ++i) {
        kinds.getArray()[i] = static_cast<sal_Int32>(r.parts[i].kind);
        texts.getArray()[i] = toOU(r.parts[i].text);
    }
    Sequence<Any> e(7);
    auto* a = e.getArray();
    a[0] <<= toOU(r.spec.pieces.value(0));
    a[1] <<= r.spec.regex;
    a[2] <<= r.spec.caseSensitive;
    a[3] <<= toOU(r.core);
    a[4] <<= kinds;
    a[5] <<= texts;
    a[6] <<= r.retryOnly;
    return e;
}

} // namespace

namespace detail {

void DocState::flushReplaces()
{
    flushRowFill();
    if (pendingReplaces.isEmpty() || flushingReplaces || closed)
        return;
    const QList<StoryReplace> batch = std::move(pendingReplaces);
    pendingReplaces.clear();
    flushingReplaces = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{flushingReplaces};
    // Like the replace-alls they stand for, they fail quietly; the next call finds a gone office.
    // What a failing call left of its text is not known.
    const bool failed = automation::resume([&] {
        Reference<css::task::XJob> job(inst->inOffice(), UNO_QUERY);
        if (!job.is())
            raise(err::CommandFailed, QStringLiteral("The program's component is not in the office"), QStringLiteral("Find"));
        Instance::Watch watch(*inst, 60000);
        guarded(QStringLiteral("Find.Execute"), [&] {
            Sequence<Sequence<Any>> entries(batch.size());
            for (int i = 0; i < batch.size(); ++i)
                entries.getArray()[i] = encode(batch[i]);
            Sequence<css::beans::NamedValue> args(3);
            auto* a = args.getArray();
            a[0] = {OU("Action"), Any(OU("ReplaceInStories"))};
            a[1] = {OU("Document"), Any(Reference<css::uno::XInterface>(doc, UNO_QUERY))};
            a[2] = {OU("Replacements"), Any(entries)};
            Sequence<sal_Int32> counts;
            if (!(job->execute(args) >>= counts) || counts.getLength() != batch.size()) {
                raise(err::CommandFailed, QStringLiteral("The office's answer is not understood"), QStringLiteral("Find"));
            }
            for (int i = 0; i < batch.size(); ++i)
                for (sal_Int32 k = 0; k < counts[i]; ++k) {
                    if (plainText(batch[i].parts))
                        textAdded(batch[i].parts.isEmpty() ? QString() : batch[i].parts[0].text);
                    else
                        touched();
                }
        });
    }).failed();
    if (failed)
        touched();
}

} // namespace detail

bool Document::ReplaceInStoriesLater(const QString& find, const QString& replacement, bool wildcards, const QString& retryFind)
{
    if (!d_)
        automation::raiseObjectNotSet(QStringLiteral("Document"));
    d_->checkOpen();
    if (find.isEmpty())
        return true; // Find.Execute does nothing without a text
    d_->flushRowFill(); // made before it, as it was asked for before
    Reference<css::task::XJob> job(d_->inst->inOffice(), UNO_QUERY);
    if (!job.is())
        return false;
    StoryReplace r;
    r.spec = makeSpec(find, wildcards, false, false); // raises for a pattern Word rejects
    // A pattern cut at "*" and the found text in the replacement are the stand-in's own.
    if (r.spec.pieces.size() != 1 || (wildcards && replacement.contains(QLatin1String("^&"))))
        return false;
    r.core = searchCore(find, wildcards, false);
    r.parts = parseReplacement(replacement, wildcards, QString());
    d_->pendingReplaces.append(r);
    if (!retryFind.isEmpty()) {
        StoryReplace retry;
        retry.spec = makeSpec(retryFind, false, false, false);
        retry.core = searchCore(retryFind, false, false);
        retry.parts = parseReplacement(replacement, false, QString());
        retry.retryOnly = true;
        d_->pendingReplaces.append(retry);
    }
    // What the user watches is not left waiting for a next call that may never come.
    const std::shared_ptr<AppState> a = d_->app.lock();
    if (d_->shown || (a && a->visible))
        d_->flushReplaces();
    return true;
}

} // namespace qm::office::word

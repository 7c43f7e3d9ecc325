#pragma once

// The office's own mail merge of a one-page letter of 30 fields, the anchor every per-item figure
// is measured against: a CSV folder as data source, a template of database fields, and the merge
// service printing (or saving PDFs of) every record.

#include "platform/office/Instance.h"
#include "platform/office/word/Word.h"

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/lang/XSingleServiceFactory.hpp>
#include <com/sun/star/sdb/CommandType.hpp>
#include <com/sun/star/sdb/XDocumentDataSource.hpp>
#include <com/sun/star/task/XJob.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/MailMergeType.hpp>
#include <com/sun/star/text/XDependentTextField.hpp>
#include <com/sun/star/text/XTextDocument.hpp>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringList>
#include <QTemporaryDir>

namespace qm::bench {

constexpr int kMergeFields = 30;

inline QString mergeValue(int record, int field) { return QStringLiteral("Value %1 of record %2").arg(field).arg(record); }

class MailMergeAnchor {
public:
    // Tables "data<n>" for each n of `records`.
    MailMergeAnchor(std::shared_ptr<office::word::Application> app, std::initializer_list<int> records) : app_(std::move(app))
    {
        for (int n : records)
            writeData(n);
        createDataSource();
        for (int n : records)
            templates_.insert(n, letter(QStringLiteral("data%1").arg(n)));
    }

    QString dir(const QString& name) const { return dir_.filePath(name); }

    // One page: a heading, then each field as "Label n: <field>" on a line of its own. With a
    // table name: mail-merge fields of that table in place of the #Field placeholders.
    QString letter(const QString& table = {})
    {
        using namespace office;
        const bool mergeFields = !table.isEmpty();
        word::Document d = app_->Documents().Add();
        Reference<css::text::XTextDocument> doc(d.component(), UNO_QUERY_THROW);
        Reference<css::text::XText> text = doc->getText();
        Reference<css::text::XTextCursor> c = text->createTextCursor();
        Reference<css::lang::XMultiServiceFactory> factory(doc, UNO_QUERY_THROW);
        text->insertString(c.get(), OU("Letter"), false);
        for (int i = 1; i <= kMergeFields; ++i) {
            text->insertControlCharacter(c.get(), css::text::ControlCharacter::PARAGRAPH_BREAK, false);
            text->insertString(c.get(), toOU(QStringLiteral("Label %1: ").arg(i)), false);
            if (!mergeFields) {
                text->insertString(c.get(), toOU(QStringLiteral("#Field%1").arg(i)), false);
                continue;
            }
            Reference<css::beans::XPropertySet> master(factory->createInstance(OU("com.sun.star.text.FieldMaster.Database")), UNO_QUERY_THROW);
            master->setPropertyValue(OU("DataBaseName"), Any(toOU(dataSource_)));
            master->setPropertyValue(OU("DataTableName"), Any(toOU(table)));
            master->setPropertyValue(OU("DataColumnName"), Any(toOU(QStringLiteral("F%1").arg(i))));
            master->setPropertyValue(OU("DataCommandType"), Any(css::sdb::CommandType::TABLE));
            Reference<css::text::XDependentTextField> field(factory->createInstance(OU("com.sun.star.text.TextField.Database")), UNO_QUERY_THROW);
            field->attachTextFieldMaster(master);
            text->insertTextContent(c.get(), field.get(), false);
        }
        const QString path = dir(mergeFields ? table + QStringLiteral(".ott") : QStringLiteral("Letter.dotx"));
        Reference<css::frame::XStorable>(doc, UNO_QUERY_THROW)
            ->storeToURL(toOU(fileUrl(path)), props({prop("FilterName", Any(mergeFields ? OU("writer8_template") : OU("MS Word 2007 XML Template")))}));
        d.Close(false);
        return path;
    }

    // The merge of table "data<records>" (one of the constructor's) into a letter of merge fields,
    // printed on `printer` (waiting for the spooler) or, without one, saved as one PDF per record
    // into `out`. Raises what the merge service raises.
    void merge(int records, const QString& printer, const QString& out = {})
    {
        using namespace office;
        const QString table = QStringLiteral("data%1").arg(records);
        const QString mergeTemplate = templates_.value(records);
        Reference<css::task::XJob> job(app_->instance()->create(QStringLiteral("com.sun.star.text.MailMerge")), UNO_QUERY_THROW);
        const bool print = !printer.isEmpty();
        const QString outDir = out.isEmpty() ? dir(QStringLiteral("out")) : out;
        QDir().mkpath(outDir); // the merge service asks for one even when it prints
        Sequence<css::beans::NamedValue> args(10);
        auto* a = args.getArray();
        a[0] = {OU("DataSourceName"), Any(toOU(dataSource_))};
        a[1] = {OU("Command"), Any(toOU(table))};
        a[2] = {OU("CommandType"), Any(css::sdb::CommandType::TABLE)};
        a[3] = {OU("DocumentURL"), Any(toOU(fileUrl(mergeTemplate)))};
        a[4] = {OU("OutputType"), Any(print ? css::text::MailMergeType::PRINTER : css::text::MailMergeType::FILE)};
        a[5] = {OU("OutputURL"), Any(toOU(fileUrl(outDir)))};
        a[6] = {OU("FileNamePrefix"), Any(OU("mm"))};
        a[7] = {OU("SaveFilter"), Any(OU("writer_pdf_Export"))};
        a[8] = {OU("SaveAsSingleFile"), Any(false)};
        a[9] = print ? css::beans::NamedValue{OU("PrintOptions"), Any(props({prop("Name", Any(toOU(printer))), prop("Wait", Any(true))}))}
                     : css::beans::NamedValue{OU("FileNameFromColumn"), Any(false)};
        job->execute(args);
    }

private:
    // Table "data<n>" of the CSV folder: n records.
    void writeData(int n)
    {
        QDir().mkpath(dir(QStringLiteral("csv")));
        QFile f(dir(QStringLiteral("csv/data%1.csv").arg(n)));
        f.open(QIODevice::WriteOnly);
        QStringList head;
        for (int i = 1; i <= kMergeFields; ++i)
            head << QStringLiteral("F%1").arg(i);
        f.write(head.join(QLatin1Char(',')).toUtf8() + "\n");
        for (int r = 1; r <= n; ++r) {
            QStringList row;
            for (int i = 1; i <= kMergeFields; ++i)
                row << QLatin1Char('"') + mergeValue(r, i) + QLatin1Char('"');
            f.write(row.join(QLatin1Char(',')).toUtf8() + "\n");
        }
    }

    void createDataSource()
    {
        using namespace office;
        Reference<css::lang::XSingleServiceFactory> context(app_->instance()->create(QStringLiteral("com.sun.star.sdb.DatabaseContext")), UNO_QUERY_THROW);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        // The database context's way of making a new data source.
        Reference<css::beans::XPropertySet> ds(context->createInstance(), UNO_QUERY_THROW);
#pragma GCC diagnostic pop
        ds->setPropertyValue(OU("URL"), Any(toOU(QStringLiteral("sdbc:flat:") + fileUrl(dir(QStringLiteral("csv"))))));
        ds->setPropertyValue(OU("Info"), Any(props({prop("Extension", Any(OU("csv"))), prop("HeaderLine", Any(true)),
                                                    prop("FieldDelimiter", Any(OU(","))), prop("StringDelimiter", Any(OU("\""))),
                                                    prop("CharSet", Any(OU("UTF-8")))})));
        dataSource_ = fileUrl(dir(QStringLiteral("bench.odb")));
        Reference<css::frame::XStorable>(Reference<css::sdb::XDocumentDataSource>(ds, UNO_QUERY_THROW)->getDatabaseDocument(), UNO_QUERY_THROW)
            ->storeAsURL(toOU(dataSource_), {});
    }

    std::shared_ptr<office::word::Application> app_;
    QTemporaryDir dir_;
    QString dataSource_; // the database file of the CSV folder; the merge finds it by its URL
    QHash<int, QString> templates_; // records -> letter of merge fields
};

} // namespace qm::bench

#pragma once

#include "sales/BillTemplate.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>

// One row of a print dataset: values by their printed names (aliases).
using TPrintRow = QVariantMap;

// A dataset a template prints: its report name, its fields (also when it
// has no rows) and its rows.
struct TPrintDataSet
{
    QString name;
    QList<TPrintRow> rows;
    QStringList fields;

    // The fields: those named, else those of the first row.
    QStringList FieldNames() const;
};

// What a bill is printed from, held so that it can be laid out again (the
// designer's preview) without the database or the providers: the template's
// name, its datasets, the values of its variables as they were asked and the
// print options of the moment.
struct TRenderSource
{
    QString templateName;
    // The kind of bill ("收银单") and its code, which name its files.
    QString title;
    QString code;
    QList<TPrintDataSet> dataSets;
    QMap<QString, QString> variables;
    QMap<QString, bool> settings;
    // The paper of the template's own (before a template file names one).
    TBillPaper builtInPaper;
    // Receipts take their margins from the print settings, not the template.
    bool settingMargins = false;
    TBillPaper settingPaper;
    bool grows = false;
    // The page height the bill asks for (a ticket that grows with its
    // lines); 0 takes the paper's.
    double heightMm = 0;
    int feedLines = 0;

    // The catalog the field check reads: the datasets' fields and the
    // variables the print answers.
    TBillFieldCatalog Catalog() const;
};

// The page a document is laid out on, in millimetres.
struct TBillPage
{
    // The template's name.
    QString name;
    double widthMm = 0;
    double heightMm = 0;
    double leftMm = 0, rightMm = 0, topMm = 0, bottomMm = 0;
    bool grows = false;
    // The kind of bill and its code ("收银单", "000123"); empty when not
    // known (a prepared document of an earlier version).
    QString title = {};
    QString code = {};

    // What the bill is called where users see it (a file's title): its
    // kind and code, "收银单 000123"; the kind alone without a code, the
    // template's name when neither is known.
    QString Caption() const;
    // The name its files are proposed under, without extension:
    // "收银单_000123", made as the caption, with the characters a file name
    // cannot hold replaced by "_".
    QString FileBaseName() const;
};

// A laid-out cell: its text and the fields it shows.
struct TLaidCell
{
    QString text;
    QStringList fields;
};

// A laid-out line of the document: the template element it came from (its
// band name: "Band3", "Table2.Row1"), its kind ("band", "cells", "head",
// "line"), the dataset whose row it shows and its cells; how the page shows
// it: its text's size in points (0: not known), a line of text its
// alignment ("", "left", "center", "right") and weight, a table's row the
// widths of the table's columns (percent; the row's last cell takes the
// columns the row does not fill).
struct TLaidRow
{
    QString band;
    QString kind;
    QString dataSet;
    QList<TLaidCell> cells;
    int size = 0;
    QString align = {};
    bool bold = false;
    QList<int> widths = {};

    // A table's heading row ("Table1.Header"), which heads every page the
    // table goes on to.
    bool IsHeading() const;
};

// A laid-out bill: its page, the HTML body the printer draws and the rows
// the exports write; source, when set, lays it out again.
struct TBillDocument
{
    TBillPage page;
    QString html;
    QList<TLaidRow> rows;
    std::shared_ptr<const TRenderSource> source;
    // Why the bill was laid out only in part (it asked for more than
    // BillLimits allows), or why a figure on it would not be the figure (a
    // sum past money's range, its field named); empty when it is whole.
    QString problem;
    // The problem is a figure past money's range: the template asks for a
    // sum money cannot hold.
    bool figureOutOfRange = false;

    // A prepared document: the file of our own that keeps a laid-out bill so
    // that it shows again exactly as printed, without the database.
    QByteArray ToPrepared() const;
    // False with the reason (the system's words) for bytes that are not a
    // prepared document, or one whose page, lines or markup our layout does
    // not make (see BillLimits and BillMarkup).
    static bool FromPrepared(const QByteArray& bytes, TBillDocument& out, QString* error = nullptr);
    // The XML export: the laid-out values with their band and field names.
    QByteArray ToXml() const;
};

// Lays a template out over its source: the template's elements in order,
// its conditions and fields read from the datasets and variables.
TBillDocument LayOutBill(const TBillTemplate& tmpl, const std::shared_ptr<const TRenderSource>& source);

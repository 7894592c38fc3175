#pragma once

#include "sales/BillDocument.h"

#include <QDialog>
#include <memory>

// The template designer: edits a bill template (its paper, elements, texts
// with their fields, conditions and lines) beside a preview of the bill it
// was opened on, and saves it into the template folder or into the template
// row its caller opened.
class TfrmBillDesigner : public QDialog
{
    Q_OBJECT
public:
    TfrmBillDesigner(std::shared_ptr<const TRenderSource> source, QWidget* parent = nullptr);
    ~TfrmBillDesigner() override;

    // Opens the designer modally on the template of the source, previewing
    // the source's data; true when a change was saved where the next print
    // reads it.
    static bool EditTemplate(std::shared_ptr<const TRenderSource> source, QWidget* parent = nullptr);

    bool Saved() const { return m_saved; }

private:
    std::shared_ptr<const TRenderSource> m_source;
    bool m_saved = false;
};

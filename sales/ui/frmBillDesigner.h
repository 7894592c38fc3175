#pragma once

#include "sales/BillDocument.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSpinBox;
class QTextDocument;
class QTreeWidget;
class QTreeWidgetItem;
class QUndoStack;
class QVBoxLayout;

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

    // The save-as dialog: given the folder it starts in and the proposed
    // file, answers false when cancelled, else the chosen file. Replaceable
    // by tests; an empty function restores the file dialog.
    using FileChooser = std::function<bool(QWidget* parent, const QString& folder, QString& fileName)>;
    static void SetFileChooser(FileChooser chooser);

    // The template as edited, and the bill the preview shows of it.
    const TBillTemplate& Template() const { return m_tmpl; }
    const TBillDocument& PreviewDocument() const { return m_doc; }
    // The preview's text, a paragraph or table cell a line.
    QString PreviewText() const;

    // Closing with changes that are not saved asks first.
    void reject() override;

private:
    enum Field
    {
        FieldText,
        FieldAlign,
        FieldSize,
        FieldBold,
        FieldIf,
        FieldUnless,
        FieldSetting,
        FieldDataSet,
        FieldWidths,
        FieldHeader,
        FieldNumbered,
        FieldBaseSize
    };

    QWidget* buildElements();
    QWidget* buildPaper();
    QWidget* buildItemEditor();
    QWidget* buildPreview();
    QWidget* buildCommands();
    void connectItemEditor();

    // Shows the template and selects the element; reload puts the values of
    // the paper and the element into their fields (the field being typed in
    // is left alone otherwise).
    void apply(const TBillTemplate& tmpl, const QList<int>& path, bool reload);
    void fillTree();
    void fillFields();
    void loadPaper();
    void loadItem();
    void refreshPreview();
    void drawPages();
    void updateCommands();

    // Changes the template as one step of the undo history. Steps of a
    // field typed in without leaving it (merge set) are one step.
    void change(const std::function<void(TBillTemplate&)>& edit, const QList<int>& path, const QString& what,
                int merge = -1);
    void changeItem(const std::function<void(TBillTemplateItem&)>& edit, Field field, bool merge);
    void paperEdited(int index);
    void widthsEdited();
    void addItem(int kind);
    void removeItem();
    void moveItem(int step);
    void insertField(QTreeWidgetItem* item);

    bool saveAs();
    bool save();
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::shared_ptr<const TRenderSource> m_source;
    TBillTemplate m_tmpl;
    TBillFieldCatalog m_catalog;
    TBillDocument m_doc;
    std::unique_ptr<QTextDocument> m_previewText;
    QList<int> m_path;
    bool m_saved = false;
    bool m_loading = false;
    // Changes of one field in one go are merged; this counts the goes.
    int m_session = 0;

    QUndoStack* m_undo = nullptr;
    QTreeWidget* m_tree = nullptr;
    QTreeWidget* m_fields = nullptr;
    QLineEdit* m_paper[6] = {};
    QSpinBox* m_baseSize = nullptr;
    QLabel* m_paperNote = nullptr;
    QLabel* m_kind = nullptr;
    QLineEdit* m_text = nullptr;
    QComboBox* m_align = nullptr;
    QSpinBox* m_size = nullptr;
    QCheckBox* m_bold = nullptr;
    QLineEdit* m_if = nullptr;
    QLineEdit* m_unless = nullptr;
    QComboBox* m_setting = nullptr;
    QComboBox* m_dataSet = nullptr;
    QLineEdit* m_widths = nullptr;
    QLineEdit* m_header = nullptr;
    QCheckBox* m_numbered = nullptr;
    // The text field a field of the list goes into.
    QPointer<QLineEdit> m_target;
    QScrollArea* m_previewArea = nullptr;
    QVBoxLayout* m_pages = nullptr;
    QAction* m_undoAction = nullptr;
    QAction* m_addRow = nullptr;
    QAction* m_remove = nullptr;
    QAction* m_up = nullptr;
    QAction* m_down = nullptr;
};

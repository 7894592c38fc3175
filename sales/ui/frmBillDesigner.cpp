/*
 * Edits a bill template in a window with an element tree, paper and element fields, and a drawn
 * preview. An edit works on a copy of the template; change() pushes the copies before and after
 * onto the undo stack, and the pushed command calls apply(), which replaces m_tmpl and redraws
 * tree, fields and preview. The selected element is known by m_path, a list of child indexes,
 * since the tree nodes are rebuilt after a change. m_loading keeps the filling of widgets from
 * counting as edits, and m_session decides which typed changes join into one undo step. Saving
 * marks the undo stack clean, which closing relies on.
 */
#include "sales/ui/frmBillDesigner.h"

#include "core/Conversion.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/Money.h"
#include "sales/BillTemplateEdit.h"
#include "sales/DMBillPrint.h"
#include "sales/ui/BillPrinter.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoStack>
#include <QVBoxLayout>

namespace {

// One step of the undo history: the template before and after, with the
// element selected at each.
class TTemplateChange : public QUndoCommand
{
public:
    using Apply = std::function<void(const TBillTemplate&, const QList<int>&, bool reload)>;

    // A negative merge makes a step that stands alone; otherwise it is a key, and neighbouring
    // steps with the same key become one.
    TTemplateChange(Apply apply, TBillTemplate before, TBillTemplate after, QList<int> beforePath,
                    QList<int> afterPath, int merge, const QString& text)
        : QUndoCommand(text), m_apply(std::move(apply)), m_before(std::move(before)),
          m_after(std::move(after)), m_beforePath(std::move(beforePath)), m_afterPath(std::move(afterPath)),
          m_merge(merge)
    {}

    // QUndoStack doesn't try to merge a command whose id is -1. The shared id 1 only allows the
    // attempt; mergeWith() then compares the keys.
    int id() const override { return m_merge < 0 ? -1 : 1; }
    // Keeps its own state before and takes the newer state after. Typing a, ab, abc into an empty
    // field thus leaves one step, and undoing it goes straight back to empty.
    bool mergeWith(const QUndoCommand* other) override
    {
        const auto* next = static_cast<const TTemplateChange*>(other);
        if (next->m_merge != m_merge)
            return false;
        m_after = next->m_after;
        m_afterPath = next->m_afterPath;
        // Typed and typed away again: no step at all.
        setObsolete(m_after == m_before);
        return true;
    }
    // QUndoStack::push() calls redo() at once, so this first call is what brings an edit into the
    // window; change() doesn't touch m_tmpl itself.
    void redo() override
    {
        // Typing shows its own text already: the field is not filled again
        // while it is typed in.
        m_apply(m_after, m_afterPath, m_merge < 0 || !m_first);
        m_first = false;
    }
    void undo() override { m_apply(m_before, m_beforePath, true); }

private:
    Apply m_apply;
    TBillTemplate m_before;
    TBillTemplate m_after;
    QList<int> m_beforePath;
    QList<int> m_afterPath;
    int m_merge;
    bool m_first = true;
};

// One chooser shared by all designer windows. While it is empty, saveAs() uses fileDialog().
TfrmBillDesigner::FileChooser& designerFileChooser()
{
    static TfrmBillDesigner::FileChooser c;
    return c;
}

// fileName comes in as the suggested name and is changed only when the user accepts; a name typed
// without a suffix gets xml.
bool fileDialog(QWidget* parent, const QString& folder, QString& fileName)
{
    QFileDialog dlg(parent, QStringLiteral("另存为"), folder, QStringLiteral("报表单据格式文件(*.xml)"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setDefaultSuffix(QStringLiteral("xml"));
    dlg.selectFile(fileName);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    fileName = dlg.selectedFiles().constFirst();
    return true;
}

// A kind outside the list falls through the switch and gives an empty caption.
QString kindCaption(TBillTemplateItem::Kind kind)
{
    switch (kind) {
    case TBillTemplateItem::Band:
        return QStringLiteral("带区");
    case TBillTemplateItem::Table:
        return QStringLiteral("表格");
    case TBillTemplateItem::Rows:
        return QStringLiteral("重复块");
    case TBillTemplateItem::Cells:
        return QStringLiteral("行");
    case TBillTemplateItem::Head:
        return QStringLiteral("标题行");
    case TBillTemplateItem::Line:
        return QStringLiteral("分隔线");
    }
    return QString();
}

// Builds the tree text from the parts that are set: a band with data set D and text T reads 带区 [D]
// T. A table shows its header in place of the text.
QString describe(const TBillTemplateItem& item)
{
    QString text = kindCaption(item.kind);
    if (!item.dataSet.isEmpty())
        text += QStringLiteral(" [%1]").arg(item.dataSet);
    const QString& shown = item.kind == TBillTemplateItem::Table ? item.header : item.text;
    if (!shown.isEmpty())
        text += QStringLiteral("  ") + shown;
    if (!item.ifExpression.isEmpty())
        text += QStringLiteral("  〔有值: %1〕").arg(item.ifExpression);
    if (!item.unlessExpression.isEmpty())
        text += QStringLiteral("  〔无值: %1〕").arg(item.unlessExpression);
    if (!item.setting.isEmpty())
        text += QStringLiteral("  〔选项: %1〕").arg(item.setting);
    return text;
}

// A key without a caption is shown as it is, so it can still be chosen in the list.
QString settingCaption(const QString& key)
{
    static const std::pair<const char*, const char*> kCaptions[] = {
        {"MemberSignVisible", "显示顾客签字"},         {"PackageBalanceTotal", "套餐卡显示卡总余额"},
        {"PackageBalanceMoney", "套餐卡显示卡金余额"}, {"CountedPayMoneyVisible", "显示计次结算额"},
        {"CountedRealMoneyVisible", "显示计次实收额"},
    };
    for (const auto& [name, caption] : kCaptions)
        if (key == QLatin1String(name))
            return QString::fromUtf8(caption);
    return key;
}

// Selects the entry whose data is the value, adding it when the list does
// not have it.
void selectData(QComboBox* box, const QString& value)
{
    // Without the added entry, setCurrentIndex(-1) would leave the box blank and hide a value that
    // the template does hold. An entry added this way stays in the list for later elements.
    int index = box->findData(value);
    if (index < 0) {
        box->addItem(value, value);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

// Index 0 to 5 means width, height, left, right, top, bottom, and nothing checks the range. The
// reference points into the paper passed in, so callers can read and write through it.
double& paperValue(TBillPaper& paper, int index)
{
    double* values[] = {&paper.widthMm, &paper.heightMm, &paper.leftMm,
                        &paper.rightMm, &paper.topMm,    &paper.bottomMm};
    return *values[index];
}

// Same order as paperValue(); the index of a field in m_paper is used for both.
const char* const kPaperCaptions[] = {"宽度", "高度", "左边距", "右边距", "上边距", "下边距"};

} // namespace

// ---------------------------------------------------------------- window

TfrmBillDesigner::TfrmBillDesigner(std::shared_ptr<const TRenderSource> source, QWidget* parent)
    : QDialog(parent), m_source(std::move(source))
{
    setWindowTitle(QStringLiteral("报表设计器 - %1").arg(m_source->templateName));
    setSizeGripEnabled(true);
    // Needs a source and DMBillPrint to exist; EditTemplate() tests both before it creates the
    // window and catches an EKorvaneError thrown here.
    m_tmpl = DMBillPrint->LoadTemplate(m_source->templateName);
    // Set before the widgets are built: buildItemEditor() fills its data set list from m_catalog,
    // and buildCommands() connects to m_undo.
    m_catalog = m_source->Catalog();
    m_undo = new QUndoStack(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(buildCommands());

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(buildElements());
    auto* middle = new QWidget(splitter);
    auto* middleLayout = new QVBoxLayout(middle);
    middleLayout->setContentsMargins(0, 0, 0, 0);
    middleLayout->addWidget(buildPaper());
    middleLayout->addWidget(buildItemEditor());
    middleLayout->addStretch();
    splitter->addWidget(middle);
    splitter->addWidget(buildPreview());
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 4);
    splitter->setStretchFactor(2, 3);
    splitter->setSizes({290, 390, 300});
    layout->addWidget(splitter, 1);

    fillFields();
    connectItemEditor();
    // Called directly and not through change(), so opening the window leaves no undo step. The
    // first element is selected if there is one.
    apply(m_tmpl, m_tmpl.items.isEmpty() ? QList<int>() : QList<int>{0}, true);
    resize(1000, 700);
}

TfrmBillDesigner::~TfrmBillDesigner()
{
    // The fields go after this window's own members: a field that loses
    // the focus as it goes (its editing finished) must not reach them.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

// Undo starts disabled and then follows canUndoChanged, so its state needs no care in
// updateCommands().
QWidget* TfrmBillDesigner::buildCommands()
{
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("Commands"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const auto command = [this, bar](const char* name, const QString& text, auto slot) {
        QAction* action = bar->addAction(text, this, slot);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    m_undoAction = command("Undo", QStringLiteral("撤销"), [this] { m_undo->undo(); });
    m_undoAction->setShortcut(QKeySequence::Undo);
    m_undoAction->setEnabled(false);
    connect(m_undo, &QUndoStack::canUndoChanged, m_undoAction, &QAction::setEnabled);
    bar->addSeparator();
    command("Save", QStringLiteral("保存"), [this] { save(); });
    command("SaveAs", QStringLiteral("另存为"), [this] { saveAs(); });
    bar->addSeparator();
    command("Close", QStringLiteral("关闭"), [this] { reject(); });
    return bar;
}

QWidget* TfrmBillDesigner::buildElements()
{
    auto* box = new QGroupBox(QStringLiteral("格式元素"), this);
    auto* layout = new QVBoxLayout(box);
    auto* buttons = new QGridLayout;
    int at = 0;
    // Places the buttons four to a row: the fifth has at = 4 and lands in row 1, column 0. The
    // counter is a local captured by reference, so the lambda must not outlive this method.
    const auto command = [this, box, buttons, &at](const char* name, const QString& text, auto slot) {
        auto* action = new QAction(text, box);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, slot);
        auto* button = new QToolButton(box);
        button->setDefaultAction(action);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttons->addWidget(button, at / 4, at % 4);
        ++at;
        return action;
    };
    command("AddBand", QStringLiteral("添加带区"), [this] { addItem(TBillTemplateItem::Band); });
    command("AddTable", QStringLiteral("添加表格"), [this] { addItem(TBillTemplateItem::Table); });
    m_addRow = command("AddRow", QStringLiteral("添加表格行"), [this] { addItem(TBillTemplateItem::Cells); });
    command("AddLine", QStringLiteral("添加分隔线"), [this] { addItem(TBillTemplateItem::Line); });
    m_remove = command("Remove", QStringLiteral("删除"), [this] { removeItem(); });
    m_up = command("Up", QStringLiteral("上移"), [this] { moveItem(-1); });
    m_down = command("Down", QStringLiteral("下移"), [this] { moveItem(1); });
    layout->addLayout(buttons);

    m_tree = new QTreeWidget(box);
    m_tree->setObjectName(QStringLiteral("Elements"));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setIndentation(14);
    // Rebuilding the tree also changes the current item, which m_loading filters out. A real
    // selection raises m_session, so typing into an element, leaving it and coming back gives
    // separate undo steps.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (m_loading || !current)
            return;
        m_path = current->data(0, Qt::UserRole).value<QList<int>>();
        ++m_session;
        loadItem();
        updateCommands();
    });
    layout->addWidget(m_tree, 3);

    layout->addWidget(new QLabel(QStringLiteral("数据集与字段（双击插入到正在编辑的文字）"), box));
    m_fields = new QTreeWidget(box);
    m_fields->setObjectName(QStringLiteral("Fields"));
    m_fields->setHeaderHidden(true);
    m_fields->setIndentation(14);
    connect(m_fields, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { insertField(item); });
    layout->addWidget(m_fields, 2);
    return box;
}

QWidget* TfrmBillDesigner::buildPaper()
{
    auto* box = new QGroupBox(QStringLiteral("纸张（毫米）"), this);
    auto* grid = new QGridLayout(box);
    // Each row holds two pairs of label and field: i = 3 goes to row 1, with its label in column 2
    // and its field in column 3.
    for (int i = 0; i < 6; ++i) {
        m_paper[i] = new QLineEdit(box);
        m_paper[i]->setObjectName(QStringLiteral("Paper%1").arg(i));
        m_paper[i]->installEventFilter(this);
        grid->addWidget(new QLabel(QString::fromUtf8(kPaperCaptions[i]), box), i / 2, (i % 2) * 2);
        grid->addWidget(m_paper[i], i / 2, (i % 2) * 2 + 1);
        // Waits until the field is left or Enter is pressed, because a half-typed number would
        // otherwise be refused with a message.
        connect(m_paper[i], &QLineEdit::editingFinished, this, [this, i] { paperEdited(i); });
    }
    m_baseSize = new QSpinBox(box);
    m_baseSize->setObjectName(QStringLiteral("BaseSize"));
    m_baseSize->setRange(4, 72);
    grid->addWidget(new QLabel(QStringLiteral("基本字号"), box), 3, 0);
    grid->addWidget(m_baseSize, 3, 1);
    // The key is the session times 16 plus the field, so field numbers must stay below 16 to keep
    // keys distinct. In session 3 a field numbered 2 gives 50; in session 4 it gives 66 and starts
    // a new step.
    connect(m_baseSize, &QSpinBox::valueChanged, this, [this](int value) {
        if (!m_loading)
            change([value](TBillTemplate& t) { t.size = value; }, m_path, QStringLiteral("修改字号"),
                   m_session * 16 + FieldBaseSize);
    });
    m_paperNote = new QLabel(box);
    m_paperNote->setObjectName(QStringLiteral("PaperNote"));
    m_paperNote->setWordWrap(true);
    grid->addWidget(m_paperNote, 4, 0, 1, 4);
    return box;
}

QWidget* TfrmBillDesigner::buildItemEditor()
{
    auto* box = new QGroupBox(QStringLiteral("选中的元素"), this);
    auto* form = new QFormLayout(box);
    // The event filter on these fields notes which one last had the focus, for insertField(), and
    // redirects Ctrl+Z to the designer's own undo.
    const auto line = [this, box](const char* name) {
        auto* edit = new QLineEdit(box);
        edit->setObjectName(QString::fromLatin1(name));
        edit->installEventFilter(this);
        return edit;
    };
    m_kind = new QLabel(box);
    form->addRow(QStringLiteral("类型"), m_kind);
    m_text = line("Text");
    form->addRow(QStringLiteral("文字"), m_text);
    auto* hint =
        new QLabel(QStringLiteral("字段写作 [数据集.字段:格式]，格式可用 %1；表格行的各单元格用“|”分开。")
                       .arg(TBillTemplate::Formats().mid(1).join(QStringLiteral("、"))),
                   box);
    hint->setWordWrap(true);
    form->addRow(QString(), hint);

    auto* style = new QHBoxLayout;
    m_align = new QComboBox(box);
    m_align->setObjectName(QStringLiteral("Align"));
    m_align->addItem(QStringLiteral("默认"), QString());
    m_align->addItem(QStringLiteral("左"), QStringLiteral("left"));
    m_align->addItem(QStringLiteral("居中"), QStringLiteral("center"));
    m_align->addItem(QStringLiteral("右"), QStringLiteral("right"));
    m_size = new QSpinBox(box);
    m_size->setObjectName(QStringLiteral("Size"));
    // Size 0 stands for no size of its own; being the minimum, it is shown as the special text 默认.
    m_size->setRange(0, 72);
    m_size->setSpecialValueText(QStringLiteral("默认"));
    m_bold = new QCheckBox(QStringLiteral("粗体"), box);
    m_bold->setObjectName(QStringLiteral("Bold"));
    style->addWidget(m_align);
    style->addWidget(new QLabel(QStringLiteral("字号"), box));
    style->addWidget(m_size);
    style->addWidget(m_bold);
    form->addRow(QStringLiteral("对齐"), style);

    m_dataSet = new QComboBox(box);
    m_dataSet->setObjectName(QStringLiteral("DataSet"));
    m_dataSet->addItem(QStringLiteral("（无）"), QString());
    for (const QString& set : m_catalog.dataSets.keys())
        m_dataSet->addItem(set, set);
    form->addRow(QStringLiteral("数据集"), m_dataSet);
    m_widths = line("Widths");
    form->addRow(QStringLiteral("列宽(%)"), m_widths);
    m_header = line("Header");
    form->addRow(QStringLiteral("表头"), m_header);
    m_numbered = new QCheckBox(QStringLiteral("行号 [Line]"), box);
    m_numbered->setObjectName(QStringLiteral("Numbered"));
    form->addRow(QString(), m_numbered);

    m_if = line("If");
    form->addRow(QStringLiteral("有值时显示"), m_if);
    m_unless = line("Unless");
    form->addRow(QStringLiteral("无值时显示"), m_unless);
    m_setting = new QComboBox(box);
    m_setting->setObjectName(QStringLiteral("Setting"));
    m_setting->addItem(QStringLiteral("（无）"), QString());
    for (const QString& key : m_source->settings.keys())
        m_setting->addItem(settingCaption(key), key);
    form->addRow(QStringLiteral("打印选项开时显示"), m_setting);
    return box;
}

// The filter on the scroll area redraws the pages when it is resized, since their scale depends on
// its width.
QWidget* TfrmBillDesigner::buildPreview()
{
    auto* box = new QGroupBox(QStringLiteral("预览"), this);
    auto* layout = new QVBoxLayout(box);
    m_previewArea = new QScrollArea(box);
    m_previewArea->setObjectName(QStringLiteral("Preview"));
    m_previewArea->setWidgetResizable(true);
    m_previewArea->setBackgroundRole(QPalette::Dark);
    auto* pages = new QWidget(m_previewArea);
    m_pages = new QVBoxLayout(pages);
    m_pages->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_previewArea->setWidget(pages);
    // Wide pages are drawn to the width of the pane.
    m_previewArea->installEventFilter(this);
    layout->addWidget(m_previewArea);
    return box;
}

// Pointers to members let one lambda serve several fields. textEdited doesn't fire on setText(),
// but currentIndexChanged, toggled and valueChanged also fire when loadItem() fills the widgets;
// change() drops those because m_loading is set. The widgets must exist already, so the
// constructor calls this after the build methods.
void TfrmBillDesigner::connectItemEditor()
{
    const auto typed = [this](QLineEdit* edit, Field field, QString TBillTemplateItem::*member) {
        connect(edit, &QLineEdit::textEdited, this, [this, field, member](const QString& text) {
            changeItem([member, text](TBillTemplateItem& item) { item.*member = text; }, field, true);
        });
    };
    typed(m_text, FieldText, &TBillTemplateItem::text);
    typed(m_header, FieldHeader, &TBillTemplateItem::header);
    typed(m_if, FieldIf, &TBillTemplateItem::ifExpression);
    typed(m_unless, FieldUnless, &TBillTemplateItem::unlessExpression);
    // A choice from a list is a step of its own, unlike typing, which passes true and merges
    // within a session.
    const auto chosen = [this](QComboBox* box, Field field, QString TBillTemplateItem::*member) {
        connect(box, &QComboBox::currentIndexChanged, this, [this, box, field, member] {
            const QString value = box->currentData().toString();
            changeItem([member, value](TBillTemplateItem& item) { item.*member = value; }, field, false);
        });
    };
    chosen(m_align, FieldAlign, &TBillTemplateItem::align);
    chosen(m_setting, FieldSetting, &TBillTemplateItem::setting);
    chosen(m_dataSet, FieldDataSet, &TBillTemplateItem::dataSet);
    const auto checked = [this](QCheckBox* box, Field field, bool TBillTemplateItem::*member) {
        connect(box, &QCheckBox::toggled, this, [this, field, member](bool on) {
            changeItem([member, on](TBillTemplateItem& item) { item.*member = on; }, field, false);
        });
    };
    checked(m_bold, FieldBold, &TBillTemplateItem::bold);
    checked(m_numbered, FieldNumbered, &TBillTemplateItem::numbered);
    connect(m_size, &QSpinBox::valueChanged, this, [this](int value) {
        changeItem([value](TBillTemplateItem& item) { item.size = value; }, FieldSize, true);
    });
    // Taken when editing ends and not per key, because the list of widths is checked as a whole.
    connect(m_widths, &QLineEdit::editingFinished, this, [this] { widthsEdited(); });
}

// ---------------------------------------------------------------- showing

void TfrmBillDesigner::apply(const TBillTemplate& tmpl, const QList<int>& path, bool reload)
{
    m_tmpl = tmpl;
    // A path that finds no element in the new template becomes empty, which means nothing is
    // selected.
    m_path = m_tmpl.At(path) ? path : QList<int>();
    fillTree();
    // False while the user types: refilling the field would move the cursor. When the fields are
    // refilled, the new session keeps later typing from joining a step made before it.
    if (reload) {
        ++m_session;
        loadPaper();
        loadItem();
    }
    refreshPreview();
    updateCommands();
}

// Rebuilds the whole tree, because a change can alter captions and shift paths. m_loading covers
// clear() and setCurrentItem(), whose signals would otherwise change m_path and m_session.
void TfrmBillDesigner::fillTree()
{
    m_loading = true;
    m_tree->clear();
    QTreeWidgetItem* current = nullptr;
    const std::function<void(QTreeWidgetItem*, const QList<TBillTemplateItem>&, const QList<int>&)> add =
        [&](QTreeWidgetItem* parent, const QList<TBillTemplateItem>& items, const QList<int>& at) {
            for (int i = 0; i < items.size(); ++i) {
                // A path lists the child index at each level: {2, 0} is the first child of the
                // third top element.
                const QList<int> path = at + QList<int>{i};
                auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
                node->setText(0, describe(items.at(i)));
                node->setToolTip(0, node->text(0));
                node->setData(0, Qt::UserRole, QVariant::fromValue(path));
                if (path == m_path)
                    current = node;
                add(node, items.at(i).children, path);
            }
        };
    add(nullptr, m_tmpl.items, {});
    m_tree->expandAll();
    if (current)
        m_tree->setCurrentItem(current);
    m_loading = false;
}

// Stores the data set under Qt::UserRole and the field name one role higher, where insertField()
// reads them. Variables get an empty data set name.
void TfrmBillDesigner::fillFields()
{
    const auto add = [this](const QString& caption, const QString& set, const QStringList& names) {
        auto* node = new QTreeWidgetItem(m_fields, {caption});
        for (const QString& name : names) {
            auto* field = new QTreeWidgetItem(node, {name});
            field->setData(0, Qt::UserRole, set);
            field->setData(0, Qt::UserRole + 1, name);
        }
    };
    for (auto it = m_catalog.dataSets.cbegin(); it != m_catalog.dataSets.cend(); ++it)
        add(it.key(), it.key(), it.value());
    add(QStringLiteral("变量"), QString(), m_catalog.variables);
    m_fields->collapseAll();
}

void TfrmBillDesigner::loadPaper()
{
    m_loading = true;
    // A template without a paper of its own shows the built-in one. The values replaced below are
    // for display and don't reach the template.
    TBillPaper paper = m_tmpl.paper.value_or(m_source->builtInPaper);
    // Receipts print within the margins of the print settings; a growing
    // ticket is as high as its lines.
    const bool settingMargins = m_source->settingMargins;
    const bool heightByLines = m_source->heightMm > 0;
    if (settingMargins) {
        paper.leftMm = m_source->settingPaper.leftMm;
        paper.rightMm = m_source->settingPaper.rightMm;
        paper.topMm = m_source->settingPaper.topMm;
        paper.bottomMm = m_source->settingPaper.bottomMm;
    }
    if (heightByLines)
        paper.heightMm = m_source->heightMm;
    for (int i = 0; i < 6; ++i) {
        m_paper[i]->setText(TrimmedNumberText(QString::number(paperValue(paper, i), 'f', 2)));
        // Width can be edited in every case, height unless the source gives one, and the four
        // margins unless they come from the print settings. paperEdited() relies on this state to
        // ignore the other fields.
        m_paper[i]->setEnabled(i == 0 || (i == 1 && !heightByLines) || (i >= 2 && !settingMargins));
    }
    QStringList notes;
    if (settingMargins)
        notes << QStringLiteral("小票的边距取自打印设置中的“边距 上、下、左、右”，请在系统设置中修改。");
    if (heightByLines)
        notes << QStringLiteral("这张单据的页高随明细行数而定。");
    m_paperNote->setText(notes.join(QLatin1Char('\n')));
    m_paperNote->setVisible(!notes.isEmpty());
    m_baseSize->setValue(m_tmpl.size);
    m_loading = false;
}

// Shows the selected element and enables the fields that apply to its kind. The setters emit
// change signals, so m_loading has to stay set until the end.
void TfrmBillDesigner::loadItem()
{
    m_loading = true;
    const TBillTemplateItem* item = m_tmpl.At(m_path);
    // An element with default values stands in when nothing is selected, so the fields are emptied
    // instead of keeping the last element's values.
    const TBillTemplateItem none;
    const TBillTemplateItem& shown = item ? *item : none;
    const auto container = TBillTemplateEdit::Container(m_tmpl, m_path);
    const bool inTable = container && m_tmpl.At(*container)->kind == TBillTemplateItem::Table;
    // Elements that hold rows and separator lines have no text of their own.
    const bool hasText = item && !item->HoldsRows() && item->kind != TBillTemplateItem::Line;
    const bool table = item && item->kind == TBillTemplateItem::Table;

    m_kind->setText(item ? kindCaption(item->kind) : QStringLiteral("（未选中）"));
    m_text->setText(shown.text);
    m_text->setEnabled(hasText);
    // Rows of a table take the table's columns and letters.
    selectData(m_align, shown.align);
    m_align->setEnabled(hasText && !inTable);
    m_size->setValue(shown.size);
    m_size->setEnabled((hasText || table) && !inTable);
    m_bold->setChecked(shown.bold);
    m_bold->setEnabled((hasText || table) && !inTable);
    selectData(m_dataSet, shown.dataSet);
    m_dataSet->setEnabled(item && item->HoldsRows());
    m_numbered->setChecked(shown.numbered);
    m_numbered->setEnabled(item && item->HoldsRows());
    m_widths->setText(shown.widths);
    m_widths->setEnabled(table);
    m_header->setText(shown.header);
    m_header->setEnabled(table);
    m_if->setText(shown.ifExpression);
    m_unless->setText(shown.unlessExpression);
    selectData(m_setting, shown.setting);
    for (QWidget* w :
         {static_cast<QWidget*>(m_if), static_cast<QWidget*>(m_unless), static_cast<QWidget*>(m_setting)})
        w->setEnabled(item != nullptr);
    // The insertion target is kept while it is still enabled, so a condition field remains the
    // target when another element is selected. Otherwise it becomes the text, the header of a
    // table, or null.
    if (!m_target || !m_target->isEnabled())
        m_target = hasText ? m_text : table ? m_header : nullptr;
    m_loading = false;
}

// Lays out the template with the source's data, then turns the result into a text document.
// drawPages() uses both, so a resize can redraw without a new layout.
void TfrmBillDesigner::refreshPreview()
{
    m_doc = LayOutBill(m_tmpl, m_source);
    m_previewText = BillPrinter::Document(m_doc);
    drawPages();
}

void TfrmBillDesigner::drawPages()
{
    // takeAt() hands the layout item to the caller and deleting that item leaves its widget alive,
    // so both are deleted.
    while (QLayoutItem* old = m_pages->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    // The pages as they print: the paper, the margins, the text.
    const TBillPage& p = m_doc.page;
    const QSizeF content = m_previewText->pageSize();
    const double printable = p.widthMm - p.leftMm - p.rightMm;
    // Pixels per millimetre, taken from the laid-out text: a paper 80 wide with margins of 4 has
    // 72 printable, and a content width of 288 gives 4. If either width is unusable, 96 pixels per
    // inch is assumed.
    const double perMm = printable > 0 && content.width() > 0 ? content.width() / printable : 96 / 25.4;
    const QSize paper(qRound(p.widthMm * perMm), qRound(p.heightMm * perMm));
    // The pane's width less a scroll bar, whether it shows or not.
    const int fit = std::max(160, m_previewArea->width() - 2 * m_previewArea->frameWidth() -
                                      style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 24);
    // A bill that asked for more than a bill may is shown as far as it was
    // laid out, with the reason above it.
    if (!m_doc.problem.isEmpty()) {
        auto* note = new QLabel(QStringLiteral("预览不完整: %1").arg(m_doc.problem));
        note->setObjectName(QStringLiteral("PreviewProblem"));
        note->setWordWrap(true);
        note->setStyleSheet(QStringLiteral("color: #b00000; background: white; padding: 4px;"));
        m_pages->addWidget(note);
    }
    // Each page is painted at the size it is shown, so that a large paper
    // asks for no more memory than the pane shows.
    const double scale = paper.width() > fit ? double(fit) / paper.width() : 1.0;
    // At least one pixel each way, because QPainter can't paint on an image of size zero. With
    // paper 640 wide and 320 to fit, the scale is 0.5 and the page is drawn 320 wide.
    const QSize shown(std::max(1, qRound(paper.width() * scale)),
                      std::max(1, qRound(paper.height() * scale)));
    for (int page = 0; page < m_previewText->pageCount(); ++page) {
        QImage image(shown, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.scale(scale, scale);
        // The document is one long strip, so a page is shown by shifting it up. With a content
        // height of 400, page 1 moves up by 400 and the rectangle drawn below starts at 400.
        painter.translate(p.leftMm * perMm, p.topMm * perMm - page * content.height());
        m_previewText->drawContents(&painter,
                                    QRectF(0, page * content.height(), content.width(), content.height()));
        painter.end();
        auto* label = new QLabel;
        label->setFrameShape(QFrame::Box);
        label->setPixmap(QPixmap::fromImage(image));
        m_pages->addWidget(label);
    }
}

// Turns non-breaking spaces into ordinary ones; the result is empty while no preview exists.
QString TfrmBillDesigner::PreviewText() const
{
    return m_previewText ? m_previewText->toPlainText().replace(QChar(0xa0), QLatin1Char(' ')) : QString();
}

void TfrmBillDesigner::updateCommands()
{
    const bool selected = m_tmpl.At(m_path) != nullptr;
    const QList<TBillTemplateItem>* list = selected ? m_tmpl.ListOf(m_path) : nullptr;
    // Tries the addition on a copy, so the button is enabled by the same rule that addItem()
    // applies.
    TBillTemplate probe = m_tmpl;
    m_addRow->setEnabled(TBillTemplateEdit::Add(probe, m_path, TBillTemplateItem::Cells).has_value());
    m_remove->setEnabled(selected);
    // An element moves within its own list: of two siblings, index 0 can go down and index 1 can
    // go up.
    m_up->setEnabled(selected && m_path.last() > 0);
    m_down->setEnabled(list && m_path.last() < list->size() - 1);
}

// ---------------------------------------------------------------- editing

void TfrmBillDesigner::change(const std::function<void(TBillTemplate&)>& edit, const QList<int>& path,
                              const QString& what, int merge)
{
    // Drops changes that come from filling widgets and not from the user.
    if (m_loading)
        return;
    TBillTemplate after = m_tmpl;
    edit(after);
    // An edit that changes nothing makes no step, so it neither fills the undo history nor makes
    // the template count as modified.
    if (after == m_tmpl)
        return;
    // The command holds copies of both templates and paths. It has to, because push() runs
    // apply(), which overwrites m_tmpl and m_path.
    m_undo->push(new TTemplateChange(
        [this](const TBillTemplate& t, const QList<int>& at, bool reload) { apply(t, at, reload); }, m_tmpl,
        after, m_path, path, merge, what));
    // A step of its own ends the typing before it, so later typing in the same field gets a new
    // key.
    if (merge < 0)
        ++m_session;
}

void TfrmBillDesigner::changeItem(const std::function<void(TBillTemplateItem&)>& edit, Field field,
                                  bool merge)
{
    // Applies an edit to the selected element, looked up by path in the copy that change() passes
    // in; without such an element the copy stays equal and no step is made.
    const QList<int> path = m_path;
    change(
        [&](TBillTemplate& t) {
            if (TBillTemplateItem* item = t.At(path))
                edit(*item);
        },
        path, QStringLiteral("修改元素"), merge ? m_session * 16 + field : -1);
}

// Checks one paper field when it is left. The number is rounded to hundredths, so 57.456 becomes
// 57.46, the same precision that loadPaper() shows.
void TfrmBillDesigner::paperEdited(int index)
{
    if (m_loading || !m_paper[index]->isEnabled())
        return;
    const QString caption = QString::fromUtf8(kPaperCaptions[index]);
    double value = 0;
    QString problem;
    TBillPaper paper = m_tmpl.paper.value_or(m_source->builtInPaper);
    if (!Conversion::TryToFloat(m_paper[index]->text().trimmed(), &value))
        problem = QStringLiteral("纸张的%1必须是数字。").arg(caption);
    if (problem.isEmpty()) {
        paperValue(paper, index) = qRound(value * 100) / 100.0;
        // The check uses the margins that will print, which may come from the settings, while
        // paper keeps the template's own margins and is what gets stored.
        TBillPaper printed = paper;
        if (m_source->settingMargins) {
            printed.leftMm = m_source->settingPaper.leftMm;
            printed.rightMm = m_source->settingPaper.rightMm;
            printed.topMm = m_source->settingPaper.topMm;
            printed.bottomMm = m_source->settingPaper.bottomMm;
        }
        problem = printed.Problem();
        if (!problem.isEmpty())
            problem += QStringLiteral("。");
    }
    if (!problem.isEmpty()) {
        // The field goes back to the stored value before the message opens, so the refused text is
        // gone when the focus moves to the message.
        loadPaper();
        Messenger().showMessage(problem, IMessenger::Warning);
        return;
    }
    // Stores the whole paper: the first edit of a template without one also copies the other
    // built-in values into it.
    change([&paper](TBillTemplate& t) { t.paper = paper; }, m_path, QStringLiteral("修改纸张"));
    // Runs even when change() found no difference, so that spaces or extra decimals typed into the
    // field disappear.
    loadPaper();
}

void TfrmBillDesigner::widthsEdited()
{
    const TBillTemplateItem* item = m_tmpl.At(m_path);
    if (m_loading || !item || item->kind != TBillTemplateItem::Table)
        return;
    const QString text = m_widths->text().trimmed();
    // Each part must be a whole number from 0 to 100: 40,12,24,24 passes, while 40,,24 fails on
    // its empty part and 101 on the range.
    bool sound = !text.isEmpty();
    for (const QString& part : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int width = part.trimmed().toInt(&ok);
        sound = sound && ok && width >= 0 && width <= 100;
    }
    if (!sound) {
        m_widths->setText(item->widths);
        Messenger().showMessage(QStringLiteral("列宽应是用逗号分开的百分数，例如 40,12,24,24。"),
                                IMessenger::Warning);
        return;
    }
    // Spaces are removed before storing, so 40, 12 becomes 40,12.
    changeItem([text](TBillTemplateItem& t) { t.widths = QString(text).remove(QLatin1Char(' ')); },
               FieldWidths, false);
}

void TfrmBillDesigner::addItem(int kind)
{
    // Add() works on a copy and returns the path of the new element, or nothing when the kind
    // doesn't fit the selection. The edit then puts the finished copy in place and the new element
    // is selected.
    TBillTemplate after = m_tmpl;
    const auto at = TBillTemplateEdit::Add(after, m_path, TBillTemplateItem::Kind(kind));
    if (!at) {
        Messenger().showMessage(QStringLiteral("请先选中一个表格或表格中的一行。"));
        return;
    }
    change([&after](TBillTemplate& t) { t = after; }, *at,
           QStringLiteral("添加%1").arg(kindCaption(TBillTemplateItem::Kind(kind))));
}

void TfrmBillDesigner::removeItem()
{
    if (!m_tmpl.At(m_path))
        return;
    TBillTemplate after = m_tmpl;
    // Remove() also returns the path to select afterwards; if it finds no element, apply() clears
    // the selection.
    const QList<int> next = TBillTemplateEdit::Remove(after, m_path);
    change([&after](TBillTemplate& t) { t = after; }, next, QStringLiteral("删除"));
}

void TfrmBillDesigner::moveItem(int step)
{
    TBillTemplate after = m_tmpl;
    // A move that isn't possible returns no path, and nothing is changed or reported.
    if (const auto at = TBillTemplateEdit::Move(after, m_path, step))
        change([&after](TBillTemplate& t) { t = after; }, *at,
               step < 0 ? QStringLiteral("上移") : QStringLiteral("下移"));
}

void TfrmBillDesigner::insertField(QTreeWidgetItem* node)
{
    if (!node || !node->parent())
        return; // a dataset, not a field
    // The target set by eventFilter() or loadItem() is used, since the double click has moved the
    // focus to the field tree.
    QLineEdit* edit = m_target;
    if (!edit || !edit->isEnabled()) {
        Messenger().showMessage(QStringLiteral("请先选中要插入字段的带区或表格行。"));
        return;
    }
    const QString term = TBillTemplateEdit::FieldTerm(m_tmpl, m_path, node->data(0, Qt::UserRole).toString(),
                                                      node->data(0, Qt::UserRole + 1).toString());
    // A condition is an expression; a text holds its fields in brackets.
    const bool condition = edit == m_if || edit == m_unless;
    // Inserting is one step of its own.
    ++m_session;
    edit->insert(condition ? term : QLatin1Char('[') + term + QLatin1Char(']'));
    // textEdited carries the new text into the template through the handler set up in
    // connectItemEditor(), just as typing does.
    emit edit->textEdited(edit->text());
    ++m_session;
    edit->setFocus();
}

// Watches the line fields and the preview area. A field stays the target after losing the focus,
// which is what lets a double click in the field tree find it. For Ctrl+Z, returning true without
// accepting the event keeps the field from claiming the key, so it goes on to the Undo action.
bool TfrmBillDesigner::eventFilter(QObject* watched, QEvent* event)
{
    // A resize can come before the first layout, when there is no document to draw.
    if (watched == m_previewArea && event->type() == QEvent::Resize && m_previewText)
        drawPages();
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && event->type() == QEvent::FocusIn &&
        (edit == m_text || edit == m_header || edit == m_if || edit == m_unless))
        m_target = edit;
    // Ctrl+Z in a field undoes the designer's last step, not the field's
    // own typing.
    if (edit && event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Undo))
        return true;
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- saving

void TfrmBillDesigner::SetFileChooser(FileChooser c)
{
    designerFileChooser() = std::move(c);
}

// Answers true once the file is written, wherever that is. m_saved is set only if it is the file
// that printing reads; for another place the user is told that it won't be used.
bool TfrmBillDesigner::saveAs()
{
    // A size typed but not yet left counts.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    const QString name = m_source->templateName;
    QString fileName;
    try {
        // Checked before a name is asked for, so a template with an error is refused without the
        // file dialog.
        TDMBillPrint::CheckTemplate(m_tmpl, m_catalog);
        fileName = DMBillPrint->TemplateFile(name);
        const QString folder = DMBillPrint->MakeTemplateFolder();
        const FileChooser& choose = designerFileChooser();
        if (!(choose ? choose(this, folder, fileName) : fileDialog(this, folder, fileName)) ||
            fileName.isEmpty())
            return false;
        DMBillPrint->DesignerSaveReport(m_tmpl, m_catalog, true, fileName);
    } catch (const EKorvaneError& e) {
        Messenger().showMessage(e.message(), IMessenger::Warning);
        return false;
    }
    m_undo->setClean();
    if (DMBillPrint->IsTemplateFile(name, fileName)) {
        m_saved = true;
    } else {
        Messenger().showMessage(
            QStringLiteral("打印格式已保存到 %1。\n打印时只读取报表格式文件夹中的 %2，这个文件不会用于打印。")
                .arg(QDir::toNativeSeparators(fileName),
                     QDir::toNativeSeparators(DMBillPrint->TemplateFile(name))));
    }
    return true;
}

// Clears the focus first as saveAs() does, because the paper and width fields hand over their text
// only when editing ends.
bool TfrmBillDesigner::save()
{
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    try {
        DMBillPrint->DesignerSaveReport(m_tmpl, m_catalog, false);
    } catch (const EKorvaneError& e) {
        QString text = e.message();
        // Without a template record to save into, the message also points the user to saving as a
        // file.
        if (!DMBillPrint->HasTemplateRecord())
            text += QStringLiteral("请用“另存为”把修改保存到报表格式文件夹。");
        Messenger().showMessage(text, IMessenger::Warning);
        return false;
    }
    // Marks this state as saved for reject(). Undoing past it makes the stack modified again.
    m_undo->setClean();
    return true;
}

// QDialog also calls this for Escape and the window's close button, so the question about unsaved
// changes covers those ways too. The focus is cleared first so that a value still being typed
// counts as a change.
void TfrmBillDesigner::reject()
{
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    if (!m_undo->isClean() && Messenger().ask(QStringLiteral("打印格式已修改，还没有保存。不保存就关闭吗？"),
                                              IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
        return;
    QDialog::reject();
}

// Answers false without a source or DMBillPrint. The try block also encloses the constructor, so a
// template that can't be loaded gives a message and no window.
bool TfrmBillDesigner::EditTemplate(std::shared_ptr<const TRenderSource> source, QWidget* parent)
{
    if (!source || !DMBillPrint)
        return false;
    try {
        TfrmBillDesigner designer(std::move(source), parent);
        designer.exec();
        return designer.Saved();
    } catch (const EKorvaneError& e) {
        Messenger().showMessage(e.message(), IMessenger::Warning);
        return false;
    }
}

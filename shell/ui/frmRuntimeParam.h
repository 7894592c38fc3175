#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QVBoxLayout;

// "系统运行参数" (window 705): the installation's settings, page by page.
// The window holds no store of its own: every control is loaded from the
// module that owns its setting and written back through that module's
// setter, in a fixed order. A setter that raises ends the save there; what
// was written before stays written.
class TfrmRuntimeParam : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmRuntimeParam(QWidget* parent = nullptr);
    ~TfrmRuntimeParam() override;

    // Creates the window, shows it modally and frees it.
    static void ShowRuntimeParams(QWidget* parent = nullptr);

    // Loads every control from its owner (done when the window is created).
    void LoadParams();
    // "确定(&O)" and "应用(&A)": writes every setting, then applies the restart
    // rule. False when a setter raised (its message has been shown) or a
    // typed value was refused.
    bool SaveParams();
    // "载入默认值" of the receipt page.
    void LoadPrintDefaults();

    QTabWidget* Pages() const { return m_pages; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* ApplyButton() const { return m_apply; }
    QPushButton* CancelButton() const { return m_cancel; }

    static QString RestartMessage()
    {
        return QStringLiteral("系统参数已修改,需要退出本系统,重新打开才能生效");
    }

private:
    // When a control is loaded and saved: the load steps and save steps run
    // in ascending order, the controls of one step in page order.
    enum LoadStep
    {
        LoadPages = 1,
        LoadPrint,
        LoadCardIssue,
        LoadCustomerDisplay,
        LoadFingerprint,
        LoadStock,
        LoadVisualCard
    };
    enum SaveStep
    {
        SaveBasic = 1,
        SaveEmployee,
        SaveMember,
        SaveAttendance,
        SavePrint,
        SaveNetwork,
        SaveRemind,
        SaveCustomerDisplay,
        SaveFingerprint,
        SaveStock,
        SaveVisualCard
    };
    struct TBinding
    {
        int loadStep;
        int saveStep;
        std::function<void()> load;
        std::function<void()> save;
    };
    struct TRestartWatch
    {
        std::function<QString()> shown;
        QString loaded;
    };
    struct TListItem
    {
        QString text;
        int value;
    };

    void BuildBasicPage();
    void BuildEmployeePage();
    void BuildMemberPage();
    void BuildAttendancePage();
    void BuildPrintPage();
    void BuildFingerprintPage();
    void BuildNetworkPage();
    void BuildStockPage();
    void BuildRemindPage();
    void BuildCustomerDisplayPage();
    void BuildVisualCardPage();
    QList<const TBinding*> Ordered(bool saving) const;
    void UpdateCardTypeDistinction();
    void ShowVisualCardDeviceOptions();

    QVBoxLayout* AddPage(const QString& caption);
    void Bind(int loadStep, int saveStep, std::function<void()> load, std::function<void()> save);
    void WatchForRestart(std::function<QString()> shown);
    QCheckBox* Flag(QLayout* layout, const QString& caption, const QString& name, int loadStep, int saveStep,
                    std::function<bool()> get, std::function<void(bool)> set);
    // A list whose items carry stored values; a stored value no item carries
    // shows no choice, and no choice saves emptyValue.
    QComboBox* List(QFormLayout* form, const QString& caption, const QString& name,
                    const QList<TListItem>& items, int loadStep, int saveStep, std::function<int()> get,
                    std::function<void(int)> set, int emptyValue);
    QSpinBox* Number(QFormLayout* form, const QString& caption, const QString& name, int minimum,
                     int loadStep, int saveStep, std::function<int()> get, std::function<void(int)> set);
    QDoubleSpinBox* Real(QFormLayout* form, const QString& caption, const QString& name, double minimum,
                         double maximum, double step, int decimals, int loadStep, int saveStep,
                         std::function<double()> get, std::function<void(double)> set);
    QLineEdit* Text(QFormLayout* form, const QString& caption, const QString& name, int maxLength,
                    int loadStep, int saveStep, std::function<QString()> get,
                    std::function<void(const QString&)> set);
    static QList<TListItem> Positions(const QStringList& texts);

    QTabWidget* m_pages = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_cancel = nullptr;
    QCheckBox* m_distMember = nullptr;
    QCheckBox* m_distCostMember = nullptr;
    QCheckBox* m_distCardType = nullptr;
    QComboBox* m_printFormat = nullptr;
    QDoubleSpinBox* m_width = nullptr;
    QDoubleSpinBox* m_margins[4] = {};
    QSpinBox* m_nullRow = nullptr;
    QLineEdit* m_footer = nullptr;
    QLineEdit* m_writePwd = nullptr;
    QLineEdit* m_oldPwd = nullptr;
    QComboBox* m_visualDevice = nullptr;
    // The config.ini form of the typed card keys, checked before a save.
    QString m_writeKeyStored;
    QString m_oldKeyStored;
    QList<TBinding> m_bindings;
    QList<TRestartWatch> m_restartWatches;
};

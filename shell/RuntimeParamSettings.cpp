/*
 * Reads and writes a few numbered settings, holds two callbacks that other code can install, and
 * applies the rules for paper width and card keys. It has no state besides the callbacks.
 */
#include "shell/RuntimeParamSettings.h"

#include "core/Model_BasicData_SystemProfile.h"
#include "devices/CardKeys.h"
#include "stock/DM_Material_TakeStock.h"

#include <QRegularExpression>

int TRuntimeParamSettings::GetAmountDiffNotValueMode()
{
    return SettingsStore().GetInteger(413, 0);
}

void TRuntimeParamSettings::SetAmountDiffNotValueMode(int mode)
{
    // The stock taking module keeps the value it audits by.
    if (DM_Material_TakeStock) {
        DM_Material_TakeStock->SetAmountDiffNotValueMode(mode);
        return;
    }
    SettingsStore().SetInteger(413, QStringLiteral("Material"), QStringLiteral("AmountDiffNotValueMode"),
                               mode);
}

bool TRuntimeParamSettings::GetBusinessAutoUpload()
{
    return SettingsStore().GetBool(801, false);
}

void TRuntimeParamSettings::SetBusinessAutoUpload(bool on)
{
    SettingsStore().SetBool(801, QStringLiteral("Business"), QStringLiteral("AutoUpLoad"), on);
}

std::function<void(int, bool)>& TRuntimeParamSettings::RemoteCallSettingsChanged()
{
    // One function object for the whole program, empty until someone assigns to the returned
    // reference; a caller has to test it before the call.
    static std::function<void(int, bool)> hook;
    return hook;
}

std::function<bool()>& TRuntimeParamSettings::SaleSmsContentEditor()
{
    static std::function<bool()> hook;
    return hook;
}

double TRuntimeParamSettings::PaperWidthOfFormat(int format)
{
    if (format == 2)
        return 6;
    if (format == 4)
        return 8;
    return 5.8;
}

bool TRuntimeParamSettings::CardKeyStoredForm(const QString& typed, QString& stored, QString& message)
{
    // The anchors make the whole text count, so 8 digits or a separator between digits fail.
    static const QRegularExpression hex(QStringLiteral("^([0-9A-Fa-f]{6}|[0-9A-Fa-f]{12})$"));
    const QString key = typed.trimmed();
    if (!hex.match(key).hasMatch()) {
        message = QStringLiteral("IC卡密码必须是6位或12位十六进制数字(0-9,A-F)");
        return false;
    }
    // Upper case first, so "ab12cd" and "AB12CD" give the same stored form; on failure stored is
    // left as it was.
    stored = TCardKeys::StoredFromText(key.toUpper());
    return true;
}

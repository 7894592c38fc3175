/*
 * Keeps the current dialog, as a pointer it doesn't own, and the factory that Create calls.
 */
#include "devices/CardPwdInputDialog.h"

namespace {

ICardPwdInputDialog* g_current = nullptr;
ICardPwdInputDialog::Factory& factory()
{
    // Built on first use, so SetFactory doesn't depend on the order of static initialization.
    static ICardPwdInputDialog::Factory f;
    return f;
}

} // namespace

ICardPwdInputDialog* ICardPwdInputDialog::Current()
{
    return g_current;
}

void ICardPwdInputDialog::SetCurrent(ICardPwdInputDialog* dialog)
{
    g_current = dialog;
}

void ICardPwdInputDialog::SetFactory(Factory f)
{
    factory() = std::move(f);
}

std::unique_ptr<ICardPwdInputDialog> ICardPwdInputDialog::Create()
{
    return factory() ? factory()() : nullptr;
}

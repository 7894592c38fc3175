#pragma once

class TBillMultiPayModel;
class TSaleCardPayments;

// Puts the sale bill's card providers on the payment's events: card lookup
// and summary, password check, the card's time items, member credit, every
// booking of a payment line and its undo.
void WireSaleCardPayments(TBillMultiPayModel& model, TSaleCardPayments& cards);

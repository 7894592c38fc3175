#pragma once

// Fills the deposit and withdrawal pages of every card management window
// (TfrmMemberCardManage) with their frames, wired to the window's card, its
// pre-check and its reset. Called once by the window registration.
void InstallCardMoneyPages();

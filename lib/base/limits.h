// Sizes the whole suite shares: the programs' work arrays for the points of one bank.
// Owns these numbers; every table of that size takes it from here.
// Never holds code.
#pragma once

namespace vorn {

constexpr int MAXRAWPTS = 90000;  // points of one bank: the work arrays of the programs

}  // namespace vorn

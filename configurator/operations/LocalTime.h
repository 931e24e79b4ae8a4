#pragma once
// The local time as the names of saved tare and taring files carry it.

#include <ctime>

std::tm LocalTimeNow();

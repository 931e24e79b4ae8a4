#pragma once
// The decoded fields of a paramDUT as one text line for people (SettingsToJson gives them for scripts).

#include "SettingsFields.h"
#include "paramDUT.h"

#include <QString>

// "Name=value" pairs separated by spaces, in parameter id order; arrays as comma lists.
QString ParamsToText(const paramDUT& params);

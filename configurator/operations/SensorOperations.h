#pragma once
// Every sensor operation of the configurator, for a driver to install in a new contact thread.

#include "TOperationTable.h"

#include <memory>

// A fresh table for one TContactDut: handlers keep their per-link state inside it.
std::shared_ptr<TOperationTable> SensorOperationTable();

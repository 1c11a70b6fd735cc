#pragma once

#include "reportscore_global.h"

#include <QtGlobal>

// Progress and cancel of a report run, without widgets: the run reports its steps and stops
// when told to. The widgets library shows it as a progress dialog; batch runs and tests give
// their own.
class REPORTSCORE_EXPORT ReportFeedback
{
public:
    virtual ~ReportFeedback() = default;
    // Called every few rows or pages: false when the run must stop.
    virtual bool step(qint64 value) = 0;
};

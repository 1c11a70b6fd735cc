#pragma once

#include "reportscore_global.h"

#include <QString>
#include <QtGlobal>

// Progress and cancel of a report run, without widgets: the run names its phase, reports its
// steps and stops when told to. The widgets library shows it as a progress dialog; batch runs
// and tests give their own.
class REPORTSCORE_EXPORT ReportFeedback
{
public:
    virtual ~ReportFeedback() = default;
    // The text of what the run does now and the range of the values given to step (0: unknown).
    virtual void setPhase(const QString &text, qint64 maximum)
    {
        Q_UNUSED(text);
        Q_UNUSED(maximum);
    }
    // Called every few rows or pages: false when the run must stop.
    virtual bool step(qint64 value) = 0;
    // True once the run was asked to stop (the caller tells a cancel from a failure by it).
    virtual bool cancelled() const = 0;
};

// Feedback that never stops a run: tools and tests.
class REPORTSCORE_EXPORT ReportNoFeedback : public ReportFeedback
{
public:
    bool step(qint64) override { return true; }
    bool cancelled() const override { return false; }
};

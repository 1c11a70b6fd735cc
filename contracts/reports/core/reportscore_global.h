/*
 * Marks the reports core library's public symbols for export from it.
 */
#pragma once

#include <QtCore/qglobal.h>

#define REPORTSCORE_EXPORT Q_DECL_EXPORT

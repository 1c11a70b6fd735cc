/*
 * Marks the library's public classes and functions for export.
 */
#pragma once

#include <QtCore/qglobal.h>

#define REPORTSWIDGETS_EXPORT Q_DECL_EXPORT

#pragma once

#include <QtCore/qglobal.h>

// The data library is built with default visibility; the macro documents what it exports.
#define DATA_EXPORT Q_DECL_EXPORT

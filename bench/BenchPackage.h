#pragma once
// The update package both runs send: a full image of varied bytes, so every
// block carries data, and small notes and banner.

#include "package/PackageBuilder.h"

#include <QString>

PackageContents BenchPackageContents();

// Writes the built package to path; false when it cannot be written.
bool WriteBenchPackage(const QString &path);

#pragma once
// Everything of the update package core in one include.

#include "package/BmpInfo.h"
#include "package/NotesText.h"
#include "package/PackageBuilder.h"
#include "package/PackageChecksum.h"
#include "package/PackageDecode.h"
#include "package/PackageExtract.h"
#include "package/PackageFile.h"
#include "package/PackageInspect.h"
#include "package/PackageLayout.h"
#include "package/PackageReport.h"

// SPDX-License-Identifier: MIT
#pragma once

#include "dataset/DataTypes.h"
#include "engine/IlvarTypes.h"

namespace ilvar {

// The engine type a dataset field type of a given size is stored as: text up
// to MaxSmallStrSize characters is SmallStr, longer text String; a type the
// engine lacks is Unknown.
TIlvarFieldType FieldTypeFromDataType(ds::TFieldType data_type, int size);

// The dataset field type under which the engine presents its type.
ds::TFieldType DataTypeOf(TIlvarFieldType type);

}  // namespace ilvar

// Every argument record of the layer interface that a layer defines, for callers that fill the records of any
// operation by its number. A header that defines such a record belongs here.
#pragma once

#include "driver/device/capability_queries.h"
#include "driver/device/captured_cmd_buffer.h"
#include "driver/device/display_modes.h"
#include "driver/device/display_sync.h"
#include "driver/device/extension_operations.h"
#include "driver/device/query_object.h"
#include "driver/device/resource.h"
#include "driver/device/resource_operations.h"
#include "driver/device/sibling/video_args.h"
#include "driver/device/state_objects.h"
#include "driver/device/tiles/tile_operations.h"
#include "driver/device/view_object.h"
#include "driver/shader/shader_object.h"

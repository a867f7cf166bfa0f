// The hardware shader descriptor that the earlier generations hand back for a stage. The client supplies the record
// with the compile; only the part of the compiled stage is written, and `form` tells which.
#pragma once

#include <array>

#include "compiler/api/shader_result.h"

namespace qor::sc {

// The sizes by which the client tells the forms apart.
enum class SCClassicResultForm : u32 {
  None = 0,
  VertexLike = 14136,  // Vertex, hull and domain.
  Pixel = 3624,
  Geometry = 13912,
  Compute = 2768,
};

inline constexpr u32 kClassicStageWords = 16;
inline constexpr u32 kClassicStateRows = 512;
inline constexpr u32 kClassicChannels = 4;

// What every form starts with. The result builder writes the counts and the pixel word before the fill.
struct SCClassicResultCommon {
  i32 countB = 0;  // These two feed the latency estimate.
  i32 countA = 0;
  u32 leadingPixelWord = 0;
  SCOutputBufferDesc* codeBuffer = nullptr;    // The client's, handed back to its output-buffer callback.
  SCOutputBufferDesc* embeddedData = nullptr;  // Of the data blocks that the program carries.

  i32 maxTempCount = 0;
  u32 paramSlots = 0;
  std::array<i32, 3> tempCountsDiv8{};
  float meanFetchWidth = 0;
  u32 fetchWord = 0;
  float latencyEstimate = 0;
  bool lastExportForced = false;
  u32 outputWord = 0;
  u32 stageWordA = 0;
  u32 stageWordB = 0;
  u32 stageWordC = 0;
};

// On entry, what the client gives each input slot; the fill writes the stage's inputs over it.
struct SCClassicVertexInputEntry {
  u8 kind;
  i8 id;
  u8 reg;
  u8 regByte;
  u8 extra;
};

struct SCClassicOutputEntry {
  u8 kind;
  u8 id;
  u8 regByte;
  std::array<u32, kClassicChannels> selectors;  // The channel of each position, or 8.
};

struct SCClassicPixelInputEntry {
  u8 kind;
  u8 id;
  u8 regByte;
  u8 pattern;  // The default value.
  bool interpolated;
  bool flagNot;
  bool flagB;
  bool flagD;
  std::array<u32, kClassicChannels> selectors;
};

struct SCClassicComputeInputEntry {
  u8 kind;
  i8 id;
  u8 reg;
};

// The rows of the client's state block, copied through.
struct SCClassicStateRows {
  struct Row {
    u32 key;
    std::array<u32, 3> values;
  };
  u32 count;
  std::array<Row, kClassicStateRows> rows;
  std::array<u32, 4> arrayWords;
};

// Table entries keep the positions of the declarations that they describe; the counts hold how many there are.
struct SCClassicVertexResult {
  SCFixedTable<SCClassicVertexInputEntry, 32> inputs;
  SCFixedTable<SCClassicOutputEntry, 48> outputs;
  u32 vertexMode;
  bool commonFlag;
  bool stageFeature;
  bool vertexExtra;
  u8 gprCount;
  u8 paramGranules;
  u32 exportControl;
  u32 clientWord2597;
  bool clientFlag28;
  SCClassicStateRows state;
  std::array<u32, kClassicStageWords> stageWords;
};

struct SCClassicPixelResult {
  SCFixedTable<SCClassicPixelInputEntry, 48> inputs;
  u32 paramCountPlus1;
  u32 pixelWordCopy;
  u32 slotMask;
  bool exportFlag;
  u32 pixelUnitWord;
  u8 gprCount;
  u8 paramGranules;
  u32 inputControlBits;
  u32 exportWordA;
  u32 exportWordB;
  u32 exportWordC;
  u32 paramNibbleMask;
  u32 paramBitMask;
  u32 pixelUnitFlags;
  std::array<u32, kClassicStageWords> stageWords;
};

struct SCClassicGeometryResult {
  SCOutputBufferDesc* secondCodeBuffer;  // Of the stage's second program.
  SCFixedTable<SCClassicOutputEntry, 48> outputs;
  i32 maxTempCountB;
  std::array<i32, 3> tempCountsBDiv8;
  bool stageFeature;
  u8 gprCount;
  u8 paramGranules;
  u32 geometryMode;
  u8 exportCountByte;
  u32 exportControl;
  bool clientFlag28;
  SCClassicStateRows state;
  u32 gsControlA;
  u32 gsControlB;
  std::array<u32, kClassicStageWords> stageWords;
};

struct SCClassicComputeResult {
  SCFixedTable<SCClassicComputeInputEntry, 32> inputs;
  u8 gprCount;
  u8 paramGranules;
  std::array<u32, kClassicStageWords> stageWords;
  u32 csWordA;
  u32 csWordB;
  u32 csMode;
  u32 csThreads;
  u32 csWordC;
  u32 csWordD;
  bool csFlagA;
  bool csFlagB;
};

struct SCClassicStageResult {
  SCClassicResultForm form;
  SCClassicResultCommon common;
  SCClassicVertexResult vertex;
  SCClassicPixelResult pixel;
  SCClassicGeometryResult geometry;
  SCClassicComputeResult compute;
};

}  // namespace qor::sc

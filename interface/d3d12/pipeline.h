// Shaders, fixed-function state and the pipeline states made of them.
#pragma once

#include "interface/d3d12/handles.h"
#include "interface/dxgi_format.h"

namespace qor::ddi {

// Describes everything a graphics or compute pipeline is built from. Shaders, blend state,
// rasterizer state and the element layout are created first from their own descriptions, and
// CreatePipelineStateArgs then joins their handles with per-pipeline facts such as formats and
// sample counts. Depth-stencil state is the exception: it is passed by value, in a layout of its
// own. The size and offset asserts matter because the runtime and the driver must agree on every
// byte of these records.
inline constexpr u32 kMaxRenderTargets = 8;

struct SignatureElement {
  u32 systemValue;
  u32 shaderRegister;
  u32 mask;
  u32 componentType;
  u32 minPrecision;
};
static_assert(sizeof(SignatureElement) == 20);

struct Signature {
  const SignatureElement* elements;
  u32 count;
};

struct StageSignatures {
  Signature inputs, outputs;
};

struct TessellationSignatures {
  Signature inputs, outputs, patchConstants;
};

// All ones lies beyond any real register number, so it can mark components that are skipped in the
// buffer.
inline constexpr u32 kStreamOutputGap = ~0u;

struct StreamOutputEntry {
  u32 stream;
  u32 outputSlot;
  u32 shaderRegister;  // or kStreamOutputGap
  u8 mask;
};
// Three words take 12 bytes, the mask follows at 12, and three bytes of padding complete the 16.
static_assert(sizeof(StreamOutputEntry) == 16);

struct StreamOutputDesc {
  const u32* code;  // the geometry shader; null streams out what the stage before it writes
  const StreamOutputEntry* entries;
  u32 entryCount;
  const u32* bufferStrides;  // in bytes
  u32 strideCount;
  u32 rasterizedStream;
};

enum class InputClassification : u32 { PerVertex, PerInstance };

struct InputElement {
  u32 inputSlot;
  u32 byteOffset;
  DxgiFormat format;
  InputClassification classification;
  // For per-instance data, a rate of 3 lets instances 0 to 2 share one element before the next is
  // read.
  u32 stepRate;
  u32 shaderRegister;
};

struct ElementLayoutDesc {
  const InputElement* elements;
  u32 elementCount;
};

enum class Blend : u32 {
  Zero = 1,
  One,
  SrcColor,
  InvSrcColor,
  SrcAlpha,
  InvSrcAlpha,
  DstAlpha,
  InvDstAlpha,
  DstColor,
  InvDstColor,
  SrcAlphaSaturate,
  // SrcAlphaSaturate is 11, and 12 and 13 are left out to keep Direct3D's numbering.
  Factor = 14,
  InvFactor,
  Src1Color,
  InvSrc1Color,
  Src1Alpha,
  InvSrc1Alpha,
};

enum class BlendOp : u32 { Add = 1, Subtract, ReverseSubtract, Min, Max };

enum class LogicOp : u32 {
  Clear,
  Set,
  Copy,
  CopyInverted,
  Noop,
  Invert,
  And,
  Nand,
  Or,
  Nor,
  Xor,
  Equiv,
  AndReverse,
  AndInverted,
  OrReverse,
  OrInverted,
};

struct BlendEquation {
  Blend src, dst;
  BlendOp op;
};

struct TargetBlendDesc {
  Bool blendEnable;
  Bool logicOpEnable;
  BlendEquation color, alpha;
  LogicOp logicOp;
  u8 writeMask;
};

struct BlendDesc {
  Bool alphaToCoverage;
  Bool independentBlend;  // the runtime fills all targets either way
  TargetBlendDesc targets[kMaxRenderTargets];
};

enum class StencilOp : u32 {
  Keep = 1,
  Zero,
  Replace,
  IncrementSaturate,
  DecrementSaturate,
  Invert,
  Increment,
  Decrement
};

struct StencilFace {
  StencilOp failOp, depthFailOp, passOp;
  CompareFunc func;
};

struct DepthStencilDesc {
  Bool depthEnable;
  u32 depthWriteMask;
  CompareFunc depthFunc;
  Bool stencilEnable;
  Bool frontEnable;
  Bool backEnable;
  u8 stencilReadMask;
  u8 stencilWriteMask;
  StencilFace front, back;
};
// Six words end at 24, the two masks and their padding reach 28, and two faces of 16 bytes make
// 60.
static_assert(sizeof(DepthStencilDesc) == 60 && offsetof(DepthStencilDesc, front) == 28);

// What a Direct3D 12 pipeline is given: the same tests, with a word before the stencil state whose meaning is not
// known. When it is 1, the pipeline keeps its samples out of occlusion counts.
struct PipelineDepthStencilDesc {
  Bool depthEnable;
  u32 depthWriteMask;
  CompareFunc depthFunc;
  u32 word3;
  Bool stencilEnable;
  Bool frontEnable;
  Bool backEnable;
  u8 stencilReadMask;
  u8 stencilWriteMask;
  StencilFace front, back;
};
// The extra word moves every stencil field 4 bytes on, so this record and DepthStencilDesc cannot
// be cast to each other: stencilEnable would be read from the wrong word.
static_assert(sizeof(PipelineDepthStencilDesc) == 64 && offsetof(PipelineDepthStencilDesc, stencilEnable) == 16 &&
              offsetof(PipelineDepthStencilDesc, stencilReadMask) == 28 &&
              offsetof(PipelineDepthStencilDesc, front) == 32);

enum class FillMode : u32 { Wireframe = 2, Solid };
enum class CullMode : u32 { None = 1, Front, Back };

struct RasterizerDesc {
  FillMode fillMode;
  CullMode cullMode;
  Bool frontCounterClockwise;
  i32 depthBias;
  float depthBiasClamp;
  float slopeScaledDepthBias;
  Bool depthClipEnable;
  Bool scissorEnable;
  Bool multisampleEnable;
  Bool antialiasedLineEnable;
  // Zero forces nothing.
  u32 forcedSampleCount;
};
static_assert(offsetof(RasterizerDesc, forcedSampleCount) == 40);

enum class StripCut : u32 { None, Index16, Index32 };
enum class TopologyType : u32 { Undefined, Point, Line, Triangle, Patch };

struct SampleDesc {
  u32 count;
  u32 quality;
};

struct CreatePipelineStateArgs {
  RuntimeHandle runtimeHandle;
  // Null handles mark absent stages.
  HShader computeShader, vertexShader, pixelShader, domainShader, hullShader, geometryShader;
  HRootSignature rootSignature;
  HBlendState blendState;
  u32 sampleMask;
  HRasterizerState rasterizerState;
  PipelineDepthStencilDesc depthStencil;
  HElementLayout elementLayout;
  StripCut stripCut;
  TopologyType topologyType;
  u32 renderTargetCount;
  // Only the first renderTargetCount formats are in use.
  DxgiFormat renderTargetFormats[kMaxRenderTargets];
  DxgiFormat depthStencilFormat;
  SampleDesc samples;
  u32 nodeMask;
};

}  // namespace qor::ddi

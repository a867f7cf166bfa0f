// Turns indirect commands into packets. A thread does one operation of the signature's table for one command.
// Offsets count dwords. The records and their numbers are those of indirect/operation_table.h.
RWBuffer<uint> packets : register(u0);
Buffer<uint> arguments : register(t0);
RWBuffer<uint> scratch : register(u1);
Buffer<uint4> operations : register(t1);
Buffer<uint> commandCount : register(t2);

cbuffer Constants : register(b0) {
  uint firstCommand;
  uint batchSize;
  uint argumentStride;
  uint packetStride;
  uint2 scratchAddress;
  uint scratchStride;
  uint countsBytes;
  uint indexTypeBits;
};

static const uint kVertexBuffer = 1, kSetRegisters = 2, kSpill = 3, kSetTable = 4, kDraw = 5, kDrawWithIndices = 6,
                  kDispatch = 7, kSpillTable = 8, kDrawIndexed = 9;

static const uint kNop = 0x10, kDispatchDirect = 0x15, kDrawIndex = 0x27, kIndexType = 0x2A, kDrawAuto = 0x2D,
                  kNumInstances = 0x2F, kDrawIndexedIndirectMulti = 0x38, kSetShReg = 0x76;
static const uint kPredicated = 1, kCompute = 2, kFirstComputeRegister = 0x200;
static const uint kIndicesFromMemory = 0, kIndicesCounted = 2, kEnableComputeShader = 1;
static const uint kFormatR32Uint = 42;

struct Operation {
  uint kind, source, destination, count;
  uint place;  // a register
  uint3 descriptor;  // of a view: what its last three dwords hold besides the address
};

static bool isLive;
static uint next;

void Put(uint word) { packets[next++] = word; }

// A command beyond the count keeps its length, so that an earlier execution leaves nothing behind.
void Header(uint opcode, uint dwords, uint flags) {
  Put(0xC0000000 | (dwords - 2) << 16 | (isLive ? opcode << 8 | flags : kNop << 8));
}

void OpenRegisters(uint first, uint count) {
  Header(kSetShReg, count + 2, first >= kFirstComputeRegister ? kCompute : 0);
  Put(first);
}

uint RootDword(Operation op, uint source, uint i) {
  uint word = arguments[source + i];
  bool isView = op.descriptor.z != 0;
  return !isView || i == 0 ? word : i == 1 ? word | op.descriptor.x : i == 2 ? op.descriptor.y : op.descriptor.z;
}

uint2 Add(uint2 address, uint bytes) { return uint2(address.x + bytes, address.y + (address.x + bytes < bytes)); }

// The hardware would take no instances for one.
void OpenDraw(Operation op, uint baseVertex, uint startInstance, uint instances) {
  isLive = isLive && instances != 0;
  OpenRegisters(op.place, 2);
  Put(baseVertex);
  Put(startInstance);
  Header(kNumInstances, 2, 0);
  Put(instances);
}

void DrawWithIndices(Operation op, uint source, uint view) {
  uint isWide = arguments[view + 3] == kFormatR32Uint, first = arguments[source + 2];
  uint indexCount = arguments[view + 2] >> (1 + isWide);
  uint2 indices = Add(uint2(arguments[view], arguments[view + 1]), first << (1 + isWide));
  OpenDraw(op, arguments[source + 3], arguments[source + 4], arguments[source + 1]);
  Header(kIndexType, 2, 0);
  Put(indexTypeBits | isWide);
  Header(kDrawIndex, 6, kPredicated);
  Put(indexCount - min(first, indexCount));
  Put(indices.x);
  Put(indices.y);
  Put(arguments[source]);
  Put(kIndicesFromMemory);
}

// Only the command processor knows the bound indices, so it reads the arguments itself.
void DrawIndexed(Operation op, uint source) {
  Header(kDrawIndexedIndirectMulti, 10, kPredicated);
  Put(4 * source);
  Put(op.place);
  Put(op.place + 1);
  Put(0);
  Put(1);
  Put(0);
  Put(0);
  Put(4 * argumentStride);
  Put(kIndicesFromMemory);
}

void WriteVertexBuffer(Operation op, uint source, uint entry) {
  uint2 address = uint2(arguments[source], arguments[source + 1]);
  uint size = any(address) ? arguments[source + 2] : 0, stride = arguments[source + 3];
  scratch[entry] = address.x;
  scratch[entry + 1] = address.y | stride << 16;
  scratch[entry + 2] = countsBytes || stride == 0 ? size : size / stride;
  scratch[entry + 3] = op.descriptor.z;
}

[numthreads(GROUP_X, GROUP_Y, 1)]
void cs(uint2 thread : SV_DispatchThreadID) {
  uint4 head = operations[2 * thread.x], tail = operations[2 * thread.x + 1];
  Operation op = {head, tail};
  if (thread.y >= batchSize) return;

  uint command = thread.y * argumentStride, source = command + op.source;
  uint tables = thread.y * scratchStride, entry = tables + op.destination;
  uint2 table = Add(scratchAddress, 4 * (tables + op.source));
  isLive = firstCommand + thread.y < commandCount[0];
  next = thread.y * packetStride + op.destination;

  if (op.kind == kVertexBuffer) {
    WriteVertexBuffer(op, source, entry);
  } else if (op.kind == kSetRegisters) {
    OpenRegisters(op.place, op.count);
    for (uint i = 0; i < op.count; ++i) Put(RootDword(op, source, i));
  } else if (op.kind == kSpill) {
    for (uint i = 0; i < op.count; ++i) scratch[entry + i] = RootDword(op, source, i);
  } else if (op.kind == kSetTable) {
    OpenRegisters(op.place, 2);
    Put(table.x);
    Put(table.y);
  } else if (op.kind == kSpillTable) {
    scratch[entry] = table.x;
    scratch[entry + 1] = table.y;
  } else if (op.kind == kDraw) {
    OpenDraw(op, arguments[source + 2], arguments[source + 3], arguments[source + 1]);
    Header(kDrawAuto, 3, kPredicated);
    Put(arguments[source]);
    Put(kIndicesCounted);
  } else if (op.kind == kDrawWithIndices) {
    DrawWithIndices(op, source, command + op.count);
  } else if (op.kind == kDrawIndexed) {
    DrawIndexed(op, source);
  } else if (op.kind == kDispatch) {
    Header(kDispatchDirect, 5, kCompute | kPredicated);
    Put(arguments[source]);
    Put(arguments[source + 1]);
    Put(arguments[source + 2]);
    Put(kEnableComputeShader);
  }
}

/*
 * Derives, for each approximated function, the widths, shifts and index bits of its table-driven
 * evaluation from five parameters. Build turns one row of the parameter table into a record: it
 * fills in a general set of formulas, then lets the function's case replace those that differ. The
 * constructor runs Build over the rows once, and Record later finds the result by function, so
 * lookups do no arithmetic.
 */
#include "compiler/isa/evaluate/approximation.h"

#include <cassert>

#include "common/bits.h"

namespace qor::sc {
namespace {

using enum ApproxFunction;

// The records of the unit, in the order in which it builds them: function, precision, index bits and the two
// adjustments of the coefficient widths.
struct RecordParameters {
  ApproxFunction function;
  u32 precision;
  u32 indexBits;
  i32 a, b;
};
constexpr RecordParameters kRecordParameters[] = {
    {Rcp, 26, 5, 0, 0},        {Rsq, 26, 6, 0, 0},    {Log2, 26, 5, -1, 0},   {Exp2, 29, 5, 0, 0},
    {Function20, 25, 5, 0, 0}, {Sqrt, 26, 5, 1, 1},   {SinFalling, 25, 4, -1, 0}, {SinRising, 25, 4, -1, 0},
    {RcpF64, 26, 5, 0, 0},     {RsqF64, 26, 6, 0, 0}, {SqrtF64, 26, 5, 1, 1},
};

}  // namespace

SCApproxRecord SCApproxRecord::Build(ApproxFunction function, u32 precision, u32 indexBits, i32 a, i32 b) {
  // Signed, because the differences below may fall under zero: for Rcp, with p = 26 and a = 0, s1
  // is 23 - 26 = -3.
  const i32 p = i32(precision), n = i32(indexBits);
  SCApproxRecord record;
  record.function = function;
  record.indexBits = indexBits;
  record.precision = precision;
  // These general values stand as they are for Rsq, RsqF64 and Function20. No case replaces w1,
  // and Rcp also keeps s2, so a change here reaches further than those three.
  record.w1 = p - n + a;
  record.w2 = b + 1 + p - 2 * n;
  record.w3 = p - 3 * n + 2;
  record.s1 = 24 - p - a;
  record.s2 = n - p - b + 23;
  record.s3 = 2 * n + 22 - p;
  record.e2 = record.e3 = n - 1;
  u32 top = 23, count = indexBits;  // The index is the `count` bits from bit `top` down.
  switch (function) {
    case Rcp:
    case RcpF64:
      record.w2 = p - 2 * n + b;
      record.w3 = p - 3 * n;
      record.s1 = 23 - p - a;
      record.s3 = 2 * n - p + 23;
      record.e2 = record.e3 = n;
      top = 22;
      break;
    case Log2:
      record.w2 = p - 2 * n + b - 1;
      record.w3 = p - 3 * n - 2;
      record.s1 = 23 - p - a;
      record.s2 = n - p - b + 24;
      record.s3 = 2 * n - p + 25;
      record.e2 = record.e3 = n + 1;
      top = 22;
      break;
    case Exp2:
      record.w2 = p - 2 * n + b + 5;
      record.w3 = p - 3 * n - 8;
      record.s1 = 29 - p - a;
      record.s2 = n - p - b + 25;
      record.s3 = 2 * n - p + 27;
      record.e2 = record.e3 = n + 2;
      top = 28;
      break;
    case Sqrt:
    case SqrtF64:
      record.w2 = p - 2 * n + b - 1;
      record.w3 = p - 3 * n - 1;
      record.s1 = 24 - p - a;
      record.s2 = n - p - b + 25;
      record.s3 = 2 * n - p + 25;
      record.e2 = n + 1;
      record.e3 = n;
      break;
    case SinRising:
    case SinFalling:
      record.w2 = p - 2 * n + b - 1;
      record.w3 = p - 3 * n - 3;
      record.s1 = 24 - p - a;
      record.s2 = n - p - b + 25;
      record.s3 = 2 * n - p + 27;
      record.e2 = n + 1;
      record.e3 = n + 2;
      top = 24;
      count = indexBits + 1;  // The top bit picks the half of the tables.
      break;
    case Rsq:
    case RsqF64:
    case Function20: break;
  }
  // Rcp has top = 22 and count = 5, so the shift is 18 and the mask covers bits 22 to 18.
  record.indexShift = top + 1 - count;
  record.indexMask = LowMask(count) << record.indexShift;
  return record;
}

SCApproximationUnit::SCApproximationUnit() {
  // The same index serves both arrays, so the table needs at least as many rows as records_ has
  // elements.
  for (u32 i = 0; i < records_.size(); ++i) {
    const RecordParameters& p = kRecordParameters[i];
    records_[i] = SCApproxRecord::Build(p.function, p.precision, p.indexBits, p.a, p.b);
  }
}

const SCApproxRecord& SCApproximationUnit::Record(ApproxFunction function) const {
  for (const SCApproxRecord& record : records_) {
    if (record.function == function) return record;
  }
  assert(false && "every function has a record");
  return records_[0];
}

}  // namespace qor::sc

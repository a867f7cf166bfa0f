// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  a = ((firstbithigh(c)) & (id & id));
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    [branch] if ((countbits(b)) < (a & 2598477745u)) {
      d ^= uint(min(int((a | a)), int((d >> (u & 31)))));
    } else {
      [branch] if ((id & 7) < 3) { break; }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        { precise uint t = (a ^ (firstbitlow(a))); a ^= t; }
        { precise uint t = uint(int(double(v))); a = t; }
        u += (reversebits((countbits(i1))));
      } }
      [branch] if (int(i0) < int(source[v % 42].x)) { { uint t = d; d = c; c = t; } continue; }
    }
    { precise uint t = (max(double(int(c)), double(int(d))) <= max(0.75, (0.75 + 0.75)) ? id : 1812540844u); d += t; }
    [branch] if (int((b | b)) < int(id)) {
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        [branch] if (int((reversebits(uniforms[1].z))) >= int((v + 2200836663u))) { continue; }
        { precise uint t = uint(int(((double(i0) + double(float(int(c)))) - (double(int(id)) - double(b))))); b += t; }
      } }
      u = uniforms[0].z;
      d = (int((reversebits(b))) < int(source[d % 42].w) ? (firstbitlow(uniforms[1].z)) : (a / (a | 1)));
    } else {
      b ^= uniforms[i0 & 3].w;
    }
  } }
  array[array[id & 3] & 3] = uint(min(int((v / (id | 1))), int(16777215u)));
  c = b;
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [forcecase] switch ((id - c) & 7) {
    case 5:
    case 6: {
      array[(a % (2604969468u | 2)) & 3] = (id % ((a >> (2147483648u & 31)) | 2));
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        d ^= id;
        a ^= ((reversebits(a)) & (uniforms[3].z - b));
        { precise uint t = (min(float(b), ((float(d & 0xFFFF) * 0.25) * float(int(u)) + float(int(a)))) != (max(float(int(i1)), -1.0) * max((float(a & 0xFFFF) * 0.25), -1.0) + float(int(id))) ? b : 32u); c = t; }
        { precise uint t = b; b = t; }
      } }
      break;
    }
    default: {
      c ^= ((d * b) * v);
      [branch] if (((i0 ^ uint(int(v) >> (1503047829u & 31))) & 1) == 0) { c += id; break; }
      break;
    }
    }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}

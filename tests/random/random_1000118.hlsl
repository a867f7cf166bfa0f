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
  [forcecase] switch ((-b) & 7) {
  case 0: {
    [forcecase] switch ((v / (b | 1)) & 7) {
    case 1: {
      b += ((a * c) - 16u);
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        c = (~max(b, i0));
        a += min(max(id, id), 1718868481u);
        { uint old; InterlockedAdd(slots[id], (d / (d | 1)), old); c ^= old; }
      } }
      break;
    }
    case 3:
    default:
    case 7: {
      u = ((v >> (16u & 31)) - 575343183u);
      break;
    }
    case 5:
    case 2: {
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        { uint t = d; d = b; b = t; }
      } }
      break;
    }
    }
    a += ((d % (b | 2)) * (uniforms[0].z & 3987886936u));
    break;
  }
  case 4:
  case 7: {
    array[uint(min(int(c), int(1929666750u))) & 3] = uniforms[((id & 7) < 1 ? a : id) & 3].w;
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (((u ^ (i0 % (i0 | 2))) & 1) == 0) {
        c ^= d;
        c ^= (a ^ 4294967280u);
      }
      v = ((((v ^ u) & 1) == 0 ? u : i0) << (641u & 31));
    } }
    break;
  }
  case 6: {
    u ^= uint(max(int(max(v, 3219159138u)), int(255u)));
    [branch] if (((id ^ (a << (a & 31))) & 1) == 0) {
      a += uint(max(int((a / (1964637110u | 1))), int(16777215u)));
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        c += (uniforms[2].z + (countbits(c)));
        b = ((uniforms[0].z | id) | uint(max(int(c), int(c))));
        a = (firstbithigh((d - b)));
        [branch] if ((((u & v) ^ (int(v) < int(v) ? u : v)) & 1) == 0) { { uint old; InterlockedOr(slots[id], d, old); d ^= old; } break; }
      } }
    } else {
      d += ((c << (c & 31)) + raw.Load((a & 63) * 4));
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        [branch] if ((((i0 * a) ^ (~d)) & 1) == 0) { v += (uniforms[v & 3].w - (~i0)); break; }
        [branch] if (((u ^ i0) & 1) == 0) { continue; }
        u ^= v;
        a ^= uint(min(int(d), int(d)));
      } }
      c ^= (a * 2785894262u);
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        [branch] if (((d - 2641383239u) & 3) != ((reversebits(c)) & 3)) { c ^= (uint(abs(int(uint(min(int(v), int(id))))))); continue; }
      } }
    }
    break;
  }
  case 5: {
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      [branch] if (uniforms[1].z >= u) { d = uniforms[id & 3].w; break; }
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        [branch] if (int(uint(max(int(u), int(uniforms[2].z)))) >= int(max(v, u))) { array[max(c, u) & 3] = ((c | u) / (641u | 1)); break; }
      } }
    } }
    break;
  }
  }
  { uint t = d; d = c; c = t; }
  v ^= (uint(abs(int((u - v)))));
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    [branch] if (int(uint(min(int(v), int(i0)))) < int((v % (u | 2)))) {
      [branch] if ((id & 7) < 4) { u ^= (uniforms[v & 3].w / (uint(int(v) >> (32u & 31)) | 1)); break; }
      [branch] if ((uniforms[d & 3].w & 3) != ((b % (b | 2)) & 3)) {
        b ^= ((u + b) << (3u & 31));
      }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        u ^= (firstbithigh((u * 1306675395u)));
        [branch] if ((d + 31u) >= b) { u = (uint(abs(int((uniforms[0].z / (32u | 1)))))); continue; }
        c = (source[b % 42].x & a);
      } }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        [branch] if ((b - 2147483648u) >= ((id & 3) != (c & 3) ? i1 : d)) { break; }
        v = raw.Load(((i0 >> (1577871982u & 31)) & 63) * 4);
        d = uint(max(int((a % (2147483648u | 2))), int(array[d & 3])));
        [branch] if ((id & 7) < 4) { continue; }
      } }
    }
    c += (uniforms[2].z << ((((c ^ d) & 1) == 0 ? c : v) & 31));
    [branch] if ((array[c & 3] & 3) != ((countbits(a)) & 3)) { b ^= (uint(max(int(b), int(4114774186u))) / (2147483648u | 1)); continue; }
  } }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if (((v ^ u) & 3) != (max(v, 65535u) & 3)) { array[(b / (c | 1)) & 3] = (-(a >> (3221655326u & 31))); continue; }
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

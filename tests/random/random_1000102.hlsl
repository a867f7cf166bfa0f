// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    v = (typed[u & 63] - min(u, uniforms[1].z));
    [branch] if ((((d ^ b) & 1) == 0 ? c : a) < (d ^ 3995279972u)) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if (int(uint(int(a) >> (v & 31))) >= int(c)) { c ^= (~a); break; }
        d ^= ((uint(abs(int(c)))) << (i1 & 31));
        [branch] if ((b << (d & 31)) >= max(c, 528802522u)) { c = (d | (b >> (1019908938u & 31))); continue; }
      } }
      [branch] if ((id & 7) < 5) {
        d ^= (a / (id | 1));
        array[uint(min(int(id), int(v))) & 3] = ((a >= uniforms[3].z ? d : id) ^ 2u);
        a ^= (~(c | 4294967280u));
        u ^= uint(min(int((i0 + u)), int(16u)));
      } else {
        c = uint(min(int((-i0)), int(65u)));
        c = b;
      }
    }
  } }
  [branch] if (int((uniforms[3].z + uniforms[3].z)) >= int(uniforms[u & 3].w)) { d ^= uniforms[2].z; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { uint t = b; b = c; c = t; }
  [branch] if ((a % (255u | 2)) >= a) {
    v = uniforms[uniforms[2].z & 3].w;
    b ^= b;
    u = (reversebits(uniforms[0].z));
    array[(firstbithigh(uniforms[3].z)) & 3] = ((uint(abs(int(a)))) * 1917110901u);
  }
  a = (uint(min(int(d), int(id))) | 3985730804u);
  [branch] if (((d ^ array[uniforms[0].z & 3]) & 1) == 0) {
    [forcecase] switch ((v / (932380042u | 1)) & 7) {
    case 3: {
      [branch] if (int(min(d, id)) >= int((~d))) {
        a ^= ((uniforms[3].z >> (1u & 31)) << ((int(id) >= int(c) ? c : b) & 31));
        { uint t = c; c = a; a = t; }
      } else {
        d = (id >> ((b - a) & 31));
        { uint t = c; c = d; d = t; }
        { uint t = b; b = c; c = t; }
        v += uniforms[uniforms[uniforms[0].z & 3].w & 3].w;
      }
      break;
    }
    case 0: {
      u ^= uniforms[3].z;
      break;
    }
    default: {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        array[i0 & 3] = (b * (c & 3254615162u));
      } }
      break;
    }
    case 5: {
      a = min(((a & 3) != (id & 3) ? id : id), uint(max(int(d), int(3289046108u))));
      break;
    }
    case 1: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        array[(a - b) & 3] = array[(id | c) & 3];
        d ^= a;
        a = uint(max(int(uint(max(int(u), int(816210410u)))), int((a % (16u | 2)))));
      } }
      [forcecase] switch ((-id) & 7) {
      case 3: {
        v ^= (typed[uniforms[3].z & 63] % (688701087u | 2));
        a = ((a / (31u | 1)) / ((c | v) | 1));
        break;
      }
      case 5: {
        u ^= (raw.Load((v & 63) * 4) + 3u);
        break;
      }
      case 4:
      case 0: {
        a += ((c | 3138373826u) & (int(c) < int(c) ? v : c));
        break;
      }
      default: {
        { uint t = b; b = c; c = t; }
        break;
      }
      }
      break;
    }
    case 6: {
      v += uniforms[0].z;
      break;
    }
    }
    { uint t = c; c = d; d = t; }
    b = (array[b & 3] >> ((firstbitlow(c)) & 31));
    v = (uint(min(int(uniforms[2].z), int(uniforms[2].z))) - v);
  } else {
    [forcecase] switch ((u < v ? uniforms[0].z : uniforms[3].z) & 7) {
    default:
    case 2:
    case 5: {
      [branch] if ((max(d, id) & 3) != (c & 3)) {
        c = id;
        b ^= ((a >> (uniforms[2].z & 31)) << (1304085144u & 31));
      }
      break;
    }
    }
  }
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

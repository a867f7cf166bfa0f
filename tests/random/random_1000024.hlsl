// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
groupshared uint exchange[42];
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int(b) < int((b ^ 2147483648u))) {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      { uint t = c; c = a; a = t; }
      [branch] if (((uniforms[uniforms[2].z & 3].w ^ u) & 1) == 0) { continue; }
      [branch] if ((b ^ a) >= a) {
        a ^= ((reversebits(b)) | 255u);
      } else {
        [branch] if (int(id) < int((reversebits(u)))) { d ^= (array[id & 3] * 2692210403u); continue; }
        [branch] if (int((firstbitlow(b))) >= int(max(id, 5u))) { v = (~v); continue; }
        b = c;
      }
      d = (id + (uint(abs(int(a)))));
    } }
    a = min((int(a) < int(u) ? v : d), 1616257407u);
    [branch] if ((((uniforms[0].z - uniforms[3].z) ^ (v ^ u)) & 1) == 0) {
      [forcecase] switch ((v ^ 3933054631u) & 7) {
      case 2: {
        d ^= id;
        b ^= v;
        break;
      }
      default: {
        c = (~(c / (b | 1)));
        v += ((firstbitlow(u)) >> ((uniforms[0].z * v) & 31));
        break;
      }
      case 6: {
        { uint t = c; c = d; d = t; }
        break;
      }
      }
      u = u;
    }
    a += (c | (reversebits(b)));
  } else {
    [branch] if (((~a) & 3) != (array[b & 3] & 3)) {
      d ^= uint(int((a / (d | 1))) >> (32u & 31));
    } else {
      u = min(uniforms[uniforms[1].z & 3].w, 2187783548u);
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        c = ((id & 7) < 2 ? (b ^ 2838836111u) : (countbits(b)));
        a = (~(~b));
        d += (array[id & 3] * uniforms[a & 3].w);
        c += ((b / (a | 1)) >= id ? uint(min(int(b), int(a))) : d);
      } }
    }
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      [branch] if ((id & 7) < 6) { array[(d >> (d & 31)) & 3] = (-(c >> (id & 31))); continue; }
    } }
  }
  [branch] if ((id & 7) < 1) {
    array[id & 3] = max((firstbithigh(uniforms[2].z)), a);
  }
  u = (uint(abs(int((u / (v | 1))))));
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    [forcecase] switch (min(u, 419562957u) & 7) {
    case 5: {
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        v += ((int(u) >= int(u) ? i0 : v) & typed[uniforms[3].z & 63]);
      } }
      break;
    }
    case 0: {
      [branch] if ((((v % (16777215u | 2)) ^ uniforms[v & 3].w) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [forcecase] switch (id & 7) {
      case 1: {
        [branch] if ((id & 7) < 2) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 6: {
        b = array[max(uniforms[2].z, a) & 3];
        v += (v / (uniforms[1].z | 1));
        break;
      }
      case 0: {
        d = (uint(min(int(c), int(id))) & 934811560u);
        break;
      }
      case 3:
      default:
      case 4: {
        d = u;
        [branch] if (int(u) < int((i0 / (3271318536u | 1)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
      break;
    }
    default: {
      [branch] if ((((uniforms[1].z - 1757885252u) ^ uniforms[3].z) & 1) == 0) {
        [branch] if ((max(d, 3900581109u) & 3) != ((d - u) & 3)) { break; }
      }
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        u = (int(i0) < int(uniforms[0].z) ? uint(min(int(i0), int(i0))) : i1);
        [branch] if (((v ^ (uint(abs(int(u))))) & 1) == 0) { u = (((i1 ^ (v & 759585017u)) & 1) == 0 ? (reversebits(uniforms[3].z)) : uniforms[2].z); break; }
        v += ((i1 - 4294967280u) & 1567638560u);
        v += (uint(int(i1) >> (i0 & 31)) ^ min(uniforms[2].z, v));
      } }
      break;
    }
    case 4: {
      c = c;
      break;
    }
    case 6: {
      [branch] if (int((id | 3341299059u)) < int((d / (b | 1)))) { b = (d << ((uint(abs(int(d)))) & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
    a ^= (typed[d & 63] % ((b << (3424269307u & 31)) | 2));
    c ^= id;
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 4) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 32) % 42];
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}

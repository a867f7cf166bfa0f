cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  array[uint(int(u) >> (id & 31)) & 3] = min((id | 3567400965u), (int(b) >= int(a) ? id : id));
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (d < (id | d)) { { uint t = b; b = c; c = t; } break; }
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      [forcecase] switch (id & 7) {
      case 2: {
        [branch] if (int((i0 | u)) < int((v & u))) { break; }
        break;
      }
      default: {
        c ^= (c * 2u);
        [branch] if (((u ^ uniforms[v & 3].w) & 1) == 0) { break; }
        break;
      }
      case 0: {
        d ^= ((countbits(a)) ^ 4294967295u);
        [branch] if ((id >= d ? b : c) >= (b + d)) { d = min(typed[d & 63], 5u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 3: {
        b += min(uniforms[c & 3].w, 3078948621u);
        c ^= uint(min(int(uint(int(id) >> (c & 31))), int((c | b))));
        break;
      }
      case 5: {
        [branch] if ((firstbitlow(b)) >= (b * c)) { v += (firstbitlow((-u))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        u ^= (max(i1, uniforms[0].z) >> ((i0 - i1) & 31));
        break;
      }
      }
      v += uniforms[min(u, v) & 3].w;
      b += b;
    } }
    [branch] if (int(v) >= int(uniforms[2].z)) { v = ((uniforms[3].z >> (uniforms[2].z & 31)) - 2405442387u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [forcecase] switch (uniforms[0].z & 7) {
    case 4:
    case 5: {
      [branch] if ((~i0) < (a - 1u)) { u = ((i0 ^ v) << (uint(min(int(i0), int(v))) & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        a += ((firstbithigh(c)) / ((b % (i1 | 2)) | 1));
      } }
      break;
    }
    case 3: {
      [branch] if ((int(uniforms[3].z) < int(uniforms[3].z) ? v : i0) >= uniforms[u & 3].w) {
        [branch] if (int(v) >= int(u)) { { uint t = d; d = c; c = t; } break; }
        v += ((int(v) < int(uniforms[0].z) ? v : v) - 2427164443u);
      }
      [branch] if ((id & 7) < 2) { array[array[b & 3] & 3] = d; break; }
      break;
    }
    case 0: {
      u += (uint(abs(int(max(v, i0)))));
      d += typed[(countbits(b)) & 63];
      break;
    }
    case 2: {
      [branch] if ((uniforms[2].z & 3) != ((a & b) & 3)) { b += (id << (max(v, d) & 31)); break; }
      break;
    }
    }
  } }
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    [branch] if (int((id * 521909241u)) >= int((((c ^ b) & 1) == 0 ? a : id))) {
      [branch] if (int((i0 / (i0 | 1))) >= int(v)) {
        a = (b - 65u);
        array[uint(max(int(a), int(b))) & 3] = ((a * a) * uint(int(a) >> (b & 31)));
      } else {
        v = min((reversebits(i0)), 83977337u);
        array[(reversebits(i0)) & 3] = uint(min(int(((id & 7) < 4 ? a : v)), int(uint(max(int(d), int(d))))));
        [branch] if (int((uniforms[0].z * uniforms[3].z)) >= int(max(u, 1954070578u))) { a = ((countbits(a)) < (a & 4294967295u) ? (id >= a ? b : d) : uint(max(int(b), int(a)))); continue; }
      }
    } else {
      [branch] if ((uniforms[0].z >> (2764788018u & 31)) < uint(max(int(c), int(2595418593u)))) { { uint t = d; d = c; c = t; } continue; }
      [branch] if ((array[id & 3] & 3) != (raw.Load((id & 63) * 4) & 3)) {
        u += (source[v % 42].w % (2147483648u | 2));
        d += uint(min(int((a - 1u)), int((id ^ 1890320864u))));
        { uint t = b; b = a; a = t; }
        u += uint(max(int((v & u)), int(uniforms[u & 3].w)));
      } else {
        c += ((uint(abs(int(b)))) | uint(int(b) >> (id & 31)));
        u ^= min((v >= v ? v : i0), 2106565241u);
        b ^= d;
        v += (reversebits((i0 >= i0 ? uniforms[2].z : i0)));
      }
      v = i0;
      [branch] if ((u & 3) != ((c >> (u & 31)) & 3)) {
        { uint t = a; a = b; b = t; }
        b = ((c & 1540652265u) * 1527372704u);
        v = v;
      } else {
        v = ((v / (3011763318u | 1)) ^ (i0 / (u | 1)));
      }
    }
    [branch] if (((uniforms[3].z ^ v) & 1) == 0) { continue; }
  } }
  [branch] if (((uniforms[1].z ^ u) & 1) == 0) { b = ((b % (65u | 2)) & 5u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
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
  r.w += exchange[(id + 3) % 42];
  result[id] = r;
}

cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (c >= (d | c)) {
    [branch] if (int((b / (1674017353u | 1))) < int(u)) { d += uint(max(int((b << (id & 31))), int(2414010345u))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    array[min(a, a) & 3] = (-uint(max(int(b), int(c))));
    { uint t = d; d = c; c = t; }
  }
  d ^= id;
  [branch] if (uniforms[a & 3].w >= (reversebits(a))) {
    [branch] if (int(uniforms[uniforms[3].z & 3].w) >= int(uint(max(int(u), int(v))))) {
      [forcecase] switch (max(v, v) & 7) {
      default: {
        b = uint(int(b) >> (1244190124u & 31));
        break;
      }
      case 4:
      case 6: {
        a += raw.Load(((c & id) & 63) * 4);
        array[min(b, b) & 3] = ((a | d) ^ uniforms[b & 3].w);
        break;
      }
      case 0: {
        v ^= v;
        break;
      }
      case 5: {
        u += (u % (3u | 2));
        u = uniforms[0].z;
        break;
      }
      }
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        b += (~array[id & 3]);
      } }
      [branch] if (source[b % 42].z >= (firstbitlow(d))) { d += v; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (int((d % (4129803934u | 2))) < int((a & id))) {
        c = array[(countbits(v)) & 3];
      }
    }
    d ^= (((id & 7) < 1 ? id : a) | 65u);
  } else {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        [branch] if ((((u - 1476501474u) ^ (i0 * 1462874913u)) & 1) == 0) { break; }
        [branch] if (a >= (firstbithigh(c))) { break; }
        [branch] if (int(uint(int(d) >> (d & 31))) < int((c + b))) { v += ((i1 + uniforms[2].z) & (uniforms[3].z << (v & 31))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        d ^= (((((d & 3) != (u & 3) ? c : id) ^ (uint(abs(int(id))))) & 1) == 0 ? (c / (877103188u | 1)) : b);
        [branch] if (int((b & a)) >= int((int(v) < int(a) ? a : id))) { a ^= ((c & 3) != (min(c, id) & 3) ? (v >> (i1 & 31)) : array[d & 3]); break; }
        { uint t = c; c = a; a = t; }
        [branch] if (uniforms[0].z >= uint(min(int(v), int(u)))) { continue; }
      } }
      u ^= v;
      [branch] if ((a * d) >= a) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } }
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      [branch] if ((int(i0) >= int(v) ? v : v) < (u | 65u)) { u += ((i0 / (u | 1)) << (1011461802u & 31)); break; }
      { uint t = b; b = d; d = t; }
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        [branch] if (uniforms[1].z < typed[u & 63]) { continue; }
        u = i0;
      } }
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        { uint t = a; a = d; d = t; }
      } }
    } }
    [branch] if (((raw.Load((a & 63) * 4) ^ (a * b)) & 1) == 0) {
      v += u;
      c = ((d & 16777215u) >> ((a >> (c & 31)) & 31));
      a = ((~b) ^ 3195485843u);
      u ^= uniforms[2].z;
    } else {
      [branch] if (array[a & 3] < (id / (b | 1))) {
        a ^= uint(int(image.SampleLevel(nearest, (float2((reversebits(c)) & 7, a & 7) + 0.5) / 8.0, 0).x));
        b += (int(typed[d & 63]) < int(u) ? (id & 2545332032u) : (b >> (b & 31)));
        a += (((u | 16777215u) & 3) != (min(c, 0u) & 3) ? b : (b ^ a));
        v ^= (uniforms[uniforms[3].z & 3].w | (uniforms[3].z ^ uniforms[1].z));
      } else {
        a = (c + (uint(abs(int(a)))));
        a ^= array[id & 3];
        a ^= min(uint(min(int(d), int(uniforms[2].z))), array[v & 3]);
      }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        v ^= (uniforms[uniforms[1].z & 3].w & 2u);
      } }
      [branch] if ((u & 3) != (uint(int(u) >> (235240905u & 31)) & 3)) {
        v = uniforms[0].z;
        c ^= min((c << (c & 31)), a);
        c ^= (int((c | 811149624u)) < int((a << (id & 31))) ? array[id & 3] : uint(max(int(c), int(u))));
        d += (firstbitlow(array[u & 3]));
      } else {
        [branch] if ((((c & a) ^ uint(int(d) >> (id & 31))) & 1) == 0) { v = (uint(int(uniforms[0].z) >> (uniforms[3].z & 31)) / ((int(v) >= int(u) ? u : u) | 1)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        a ^= id;
        u += (firstbithigh((u ^ v)));
        c = (b ^ 1346774559u);
      }
    }
    a = uint(max(int((b >> (v & 31))), int((b / (b | 1)))));
  }
  c += ((b * id) << (4294967295u & 31));
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    [branch] if ((uint(min(int(i0), int(id))) & 3) != ((d / (c | 1)) & 3)) {
      [branch] if (int((id ^ a)) < int(c)) {
        v += i0;
        b ^= (uniforms[0].z * (firstbithigh(a)));
      } else {
        [branch] if (int(max(v, 0u)) >= int(v)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        c ^= u;
      }
      [branch] if (((u ^ (uniforms[0].z | u)) & 1) == 0) {
        [branch] if (int((a << (3771078314u & 31))) >= int(b)) { continue; }
      }
      [branch] if (int((firstbithigh(c))) >= int(typed[a & 63])) {
        v += u;
      } else {
        [branch] if (int((i0 | u)) < int((((i0 ^ uniforms[1].z) & 1) == 0 ? v : u))) { a += array[(b >= b ? v : a) & 3]; break; }
      }
      [forcecase] switch ((d << (16777215u & 31)) & 7) {
      case 7: {
        b = id;
        u += ((uniforms[0].z % (62575969u | 2)) + (v * v));
        break;
      }
      default: {
        b += a;
        break;
      }
      case 2: {
        v = (firstbithigh((int(i0) < int(i0) ? i0 : i0)));
        a ^= ((i0 % (id | 2)) * ((u & 3) != (d & 3) ? c : b));
        break;
      }
      }
    }
    [branch] if ((id % (3680982208u | 2)) < uint(max(int(b), int(id)))) { array[array[b & 3] & 3] = (uint(max(int(v), int(2147483647u))) + (a + 65u)); continue; }
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      { [loop] for (uint i2 = 0; i2 < (source[id].x & 3) + 1; ++i2) {
        v ^= uniforms[typed[i1 & 63] & 3].w;
        [branch] if ((i2 >> (1131850615u & 31)) < max(i2, i1)) { d = uint(int((id % (4035959699u | 2))) >> (min(c, d) & 31)); break; }
      } }
    } }
  } }
  [forcecase] switch (source[d % 42].x & 7) {
  case 5: {
    v ^= ((v < v ? u : uniforms[0].z) ^ 3237061409u);
    v += (uint(max(int(v), int(998416872u))) & 641u);
    break;
  }
  case 6: {
    u = ((u & uniforms[1].z) << (min(uniforms[2].z, 64u) & 31));
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      b = a;
      [branch] if (uniforms[i0 & 3].w < uint(int(u) >> (uniforms[3].z & 31))) { continue; }
      u ^= i0;
      u += uniforms[2].z;
    } }
    break;
  }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}

// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    a ^= uint(int(image.SampleLevel(nearest, (float2((int(a) >= int(d) ? id : a) & 7, uint(min(int(a), int(b))) & 7) + 0.5) / 8.0, 0).z));
    [branch] if (max(c, 1860972906u) < c) { break; }
    [branch] if (int(uint(max(int(v), int(uniforms[0].z)))) >= int((v % (v | 2)))) {
      d ^= (a < (a / (a | 1)) ? uniforms[a & 3].w : (uniforms[3].z % (c | 2)));
    } else {
      { uint t = c; c = b; b = t; }
      v = ((uniforms[0].z << (u & 31)) & uint(min(int(i0), int(u))));
    }
    [branch] if (int(uint(min(int(u), int(b)))) >= int((d | uniforms[0].z))) { continue; }
  } }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
      array[c & 3] = a;
      array[(id >= id ? uniforms[1].z : b) & 3] = id;
      [forcecase] switch ((d - b) & 7) {
      case 4: {
        u = (uint(int(uniforms[1].z) >> (3047421813u & 31)) / ((((v ^ i0) & 1) == 0 ? i1 : u) | 1));
        { uint t = d; d = c; c = t; }
        break;
      }
      case 0: {
        [branch] if (int((countbits(u))) >= int(typed[u & 63])) { break; }
        break;
      }
      case 1: {
        [branch] if (((array[c & 3] ^ (id - 3u)) & 1) == 0) { break; }
        c += uint(min(int(uint(max(int(i1), int(c)))), int(2u)));
        break;
      }
      }
    } }
    [branch] if (int((id % (1694569978u | 2))) < int((c * 4294967295u))) {
      c = d;
      [branch] if ((a ^ uniforms[3].z) < ((id & 3) != (uniforms[0].z & 3) ? i0 : c)) { break; }
      [forcecase] switch ((v >> (i0 & 31)) & 7) {
      case 4: {
        u = uniforms[3].z;
        u += (source[uniforms[3].z % 42].z + 820776689u);
        break;
      }
      case 2: {
        array[(int(v) < int(b) ? b : b) & 3] = d;
        break;
      }
      default: {
        b += (firstbithigh(uint(int(c) >> (i0 & 31))));
        break;
      }
      case 6: {
        [branch] if ((a / (3167859944u | 1)) >= (-a)) { d ^= ((d % (id | 2)) - max(id, id)); break; }
        break;
      }
      case 3: {
        v ^= v;
        break;
      }
      }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        { uint old; InterlockedMin(slots[id], (b & b), old); b ^= old; }
        u += (max(v, u) ^ 2u);
        [branch] if ((id & 7) < 4) { { uint old; InterlockedAnd(slots[id], source[a % 42].y, old); c ^= old; } break; }
      } }
    }
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      array[i1 & 3] = (i1 + uniforms[1].z);
      b ^= ((((i1 << (a & 31)) ^ (id + 3676845472u)) & 1) == 0 ? uniforms[id & 3].w : (c << (2283624811u & 31)));
      [branch] if ((((d ^ id) ^ (int(id) < int(d) ? a : c)) & 1) == 0) { a ^= (array[a & 3] << ((id ^ u) & 31)); continue; }
      [branch] if (int((-uniforms[0].z)) >= int(u)) {
        u = (int((i1 ^ 2091082821u)) >= int(min(u, uniforms[2].z)) ? raw.Load((i1 & 63) * 4) : uint(max(int(i1), int(u))));
        { uint old; InterlockedXor(slots[id], id, old); d ^= old; }
      }
    } }
  } }
  array[(c | 1068164146u) & 3] = (uint(int(b) >> (a & 31)) & (-c));
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    v += uint(min(int((v + u)), int((((u ^ u) & 1) == 0 ? i0 : uniforms[1].z))));
    { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
      [branch] if ((id & 7) < 1) { continue; }
    } }
  } }
  [branch] if (int(uniforms[v & 3].w) >= int((u << (v & 31)))) {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if (int(uint(max(int(u), int(v)))) >= int((~u))) { continue; }
    } }
    [branch] if (((v + u) & 3) != ((v + 2146037611u) & 3)) {
      [branch] if ((id & 7) < 4) {
        a ^= ((firstbitlow(id)) * uniforms[u & 3].w);
        a ^= (reversebits((c < b ? c : c)));
      } else {
        a ^= id;
      }
    } else {
      { uint old; InterlockedCompareExchange(slots[id], (c + b), id, old); b ^= old; }
    }
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        u += ((i0 & 3) != ((firstbitlow(i1)) & 3) ? (i0 >= u ? u : i0) : v);
        a = id;
        [branch] if (d >= uniforms[id & 3].w) { d ^= texels.Load(int3((b >> (d & 31)) & 7, raw.Load((b & 63) * 4) & 7, 0)).y; break; }
      } }
      [branch] if ((((id - id) ^ (a + a)) & 1) == 0) { continue; }
      [branch] if (int((uniforms[1].z % (uniforms[3].z | 2))) >= int(max(u, uniforms[0].z))) { array[(a * c) & 3] = uint(max(int(uint(max(int(c), int(id)))), int((firstbitlow(b))))); continue; }
      [forcecase] switch ((a << (3278084064u & 31)) & 7) {
      case 1:
      case 5: {
        v += (firstbithigh(max(i0, i0)));
        break;
      }
      case 4: {
        a = d;
        [branch] if ((uniforms[3].z << (b & 31)) >= (d >> (2435572967u & 31))) { { uint t = c; c = b; b = t; } break; }
        break;
      }
      }
    } }
    c ^= (c << ((countbits(u)) & 31));
  } else {
    [branch] if ((uint(min(int(uniforms[1].z), int(2147483648u))) & 3) != (uniforms[2].z & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      [branch] if ((a & 3) != (uint(min(int(b), int(2u))) & 3)) {
        array[(id - 0u) & 3] = ((id & 7) < 3 ? u : max(c, id));
        v = max((v >> (u & 31)), i0);
        u ^= ((uniforms[0].z + u) + 64u);
        array[typed[a & 63] & 3] = ((a / (632382297u | 1)) + min(c, a));
      } else {
        [branch] if ((firstbitlow(d)) < a) { u ^= (countbits((firstbitlow(v)))); break; }
        [branch] if ((typed[uniforms[3].z & 63] & 3) != (u & 3)) { break; }
      }
      [branch] if ((int(i0) < int(v) ? i0 : uniforms[3].z) < (v & 340458270u)) { d += ((id % (255u | 2)) - array[b & 3]); break; }
    } }
    [branch] if (int(uniforms[0].z) < int(texels.Load(int3(v & 7, v & 7, 0)).w)) {
      a = uniforms[0].z;
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        v += max(uniforms[u & 3].w, (v * i0));
        d += ((id >> (a & 31)) | id);
      } }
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

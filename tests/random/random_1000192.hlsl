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
  [branch] if ((c / (a | 1)) >= uint(max(int(uniforms[3].z), int(a)))) {
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      [branch] if ((u + i0) >= texels.Load(int3(d & 7, d & 7, 0)).x) {
        c += a;
        a += (int((id * 3270607307u)) >= int(uint(int(a) >> (2882348736u & 31))) ? (c << (v & 31)) : array[b & 3]);
      } else {
        array[uint(int(c) >> (a & 31)) & 3] = max(((d & 3) != (id & 3) ? a : b), 3653957007u);
        [branch] if ((uniforms[2].z & 3) != (uniforms[0].z & 3)) { array[c & 3] = texels.Load(int3((i0 - 32u) & 7, (c * b) & 7, 0)).y; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        { uint old; InterlockedOr(slots[id], min(id, b), old); c ^= old; }
        a ^= uint(int(image.SampleLevel(nearest, (float2((a + 3575589337u) & 7, (d - a) & 7) + 0.5) / 8.0, 0).y));
      } }
    } }
  }
  d ^= a;
  [branch] if ((countbits(u)) >= uniforms[a & 3].w) {
    { precise uint t = ((id & 16777215u) ^ b); c = t; }
    { uint t = c; c = d; d = t; }
    [branch] if ((u | uniforms[2].z) >= uint(int(c) >> (id & 31))) {
      [forcecase] switch (uniforms[1].z & 7) {
      case 7: {
        c = (~typed[b & 63]);
        d = ((-a) - uint(max(int(u), int(700519804u))));
        break;
      }
      case 3:
      case 0: {
        b = uint(min(int((b & id)), int(453675150u)));
        { uint t = a; a = d; d = t; }
        break;
      }
      case 4: {
        c = (a / ((c & b) | 1));
        { uint t = b; b = d; d = t; }
        break;
      }
      case 1: {
        d = max(((b & 3) != (id & 3) ? c : b), source[a % 42].w);
        break;
      }
      }
      a ^= v;
      a ^= ((d - d) << ((reversebits(a)) & 31));
    } else {
      a = ((u % (id | 2)) - (a % (877622327u | 2)));
      [branch] if ((id & 7) < 1) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
  } else {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (((i0 << (5u & 31)) & 3) != ((i0 << (u & 31)) & 3)) {
        [branch] if (int(uint(max(int(a), int(4294967295u)))) >= int((reversebits(b)))) { break; }
        d = (firstbitlow((i0 - 4294967295u)));
        d += ((id & 7) < 1 ? (a / (a | 1)) : (id & 5u));
      }
      [branch] if (c < (c * 329780433u)) { continue; }
    } }
  }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    d = uint(min(int((uint(abs(int(c))))), int(uint(min(int(a), int(65u))))));
  } }
  [branch] if (int(texels.Load(int3(uniforms[3].z & 7, v & 7, 0)).x) < int(max(u, u))) {
    [branch] if (max(c, c) >= (int(id) < int(a) ? d : id)) { { uint t = d; d = c; c = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { precise uint t = (firstbitlow((d ^ d))); a = t; }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      { uint t = b; b = a; a = t; }
      [forcecase] switch (raw.Load((uniforms[2].z & 63) * 4) & 7) {
      case 3: {
        c ^= id;
        { uint t = a; a = b; b = t; }
        break;
      }
      case 6: {
        c ^= ((a | 859721322u) + b);
        break;
      }
      }
    } }
    [branch] if ((uint(abs(int(id)))) < (b << (id & 31))) {
      [forcecase] switch ((a * c) & 7) {
      case 3:
      case 1: {
        array[(u ^ a) & 3] = (max(u, b) | (reversebits(d)));
        break;
      }
      default: {
        c ^= typed[uint(int(u) >> (id & 31)) & 63];
        b = (int(uint(int(c) >> (255u & 31))) >= int((b % (c | 2))) ? (a - 3657763307u) : (c - a));
        break;
      }
      case 0: {
        a ^= c;
        break;
      }
      case 4: {
        { precise uint t = a; b ^= t; }
        c = texels.Load(int3(array[a & 3] & 7, (v | 65535u) & 7, 0)).y;
        break;
      }
      case 2: {
        { precise uint t = (reversebits(c)); a = t; }
        d += (array[id & 3] ^ 2079243339u);
        break;
      }
      }
      { precise uint t = ((-d) & raw.Load((u & 63) * 4)); b += t; }
      b = max((d - a), array[v & 3]);
      c ^= d;
    } else {
      [branch] if (((id | id) & 3) != ((u | id) & 3)) {
        { uint t = c; c = d; d = t; }
        b = a;
        array[(int(id) < int(a) ? d : b) & 3] = c;
        v ^= min(v, uint(min(int(u), int(3467150481u))));
      }
    }
  } else {
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      [branch] if (max(b, a) < (c % (a | 2))) { { uint t = b; b = a; a = t; } break; }
      u = (max(uniforms[2].z, 3429085024u) / (4162774705u | 1));
    } }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}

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
  { precise uint t = array[(int(a) >= int(a) ? v : id) & 3]; a = t; }
  [branch] if (uint(max(int(b), int(b))) < (c | a)) {
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        a += ((b + 3901231800u) + c);
        b ^= c;
        d ^= ((c << (620316743u & 31)) / (d | 1));
        { precise uint t = uint(max(int((uniforms[0].z / (a | 1))), int(0u))); c = t; }
      } }
    } }
    b ^= b;
    [forcecase] switch ((~b) & 7) {
    case 4: {
      array[id & 3] = source[(a & b) % 42].y;
      { uint t = a; a = d; d = t; }
      break;
    }
    default: {
      a += d;
      array[d & 3] = array[c & 3];
      break;
    }
    case 6: {
      [branch] if ((((int(u) < int(u) ? v : v) ^ u) & 1) == 0) {
        c = (min(c, c) * 578211135u);
        c += id;
      } else {
        a = ((id & 7) < 1 ? array[u & 3] : min(b, d));
        b ^= a;
        { precise uint t = id; d += t; }
      }
      v += uniforms[1].z;
      break;
    }
    case 2: {
      [branch] if (int((b >> (31u & 31))) < int((v - id))) {
        { precise uint t = uniforms[raw.Load((b & 63) * 4) & 3].w; d = t; }
      } else {
        c += ((uniforms[3].z >> (c & 31)) & 16777215u);
      }
      { precise uint t = uint(int((b % (c | 2))) >> ((uint(abs(int(a)))) & 31)); d += t; }
      break;
    }
    case 7:
    case 5: {
      { uint t = d; d = c; c = t; }
      { precise uint t = max(array[b & 3], 2365098171u); c += t; }
      break;
    }
    }
    [branch] if (int((c ^ 1786336661u)) >= int((a >> (uniforms[3].z & 31)))) {
      b += (array[c & 3] < (u >> (u & 31)) ? max(d, 65u) : uint(int(a) >> (64u & 31)));
      { uint t = a; a = c; c = t; }
    } else {
      [branch] if (int(a) < int((b * id))) {
        a ^= (uint(int(id) >> (31u & 31)) + ((id & 3) != (id & 3) ? u : c));
        v = v;
        array[id & 3] = array[u & 3];
      } else {
        b ^= (a - 3943738451u);
        { uint t = c; c = d; d = t; }
        { precise uint t = ((b << (a & 31)) / (uint(min(asfloat(b), asfloat(d))) | 1)); a = t; }
        b ^= (firstbithigh(max(a, c)));
      }
    }
  } else {
    { uint t = c; c = b; b = t; }
  }
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    { precise uint t = d; d += t; }
  } }
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    { precise uint t = (uint(min(int(b), int(d))) << (uint(int(a) >> (b & 31)) & 31)); c = t; }
  } }
  [branch] if ((min(uniforms[2].z, uniforms[2].z) & 3) != ((v - 2333727098u) & 3)) { c = id; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    b += (uint(min(int(d), int(uniforms[3].z))) % ((a | 641u) | 2));
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}

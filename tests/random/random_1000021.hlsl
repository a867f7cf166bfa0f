cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch ((firstbithigh(uniforms[3].z)) & 7) {
  case 6:
  case 5: {
    b ^= (array[v & 3] + 4163001999u);
    a = ((id & 7) < 3 ? (firstbithigh(c)) : array[c & 3]);
    break;
  }
  default: {
    c = uint(max(int((id * b)), int(3460630078u)));
    [branch] if ((~id) >= (d ^ u)) {
      c ^= ((c ^ uniforms[2].z) * uint(min(int(id), int(uniforms[1].z))));
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if ((id + 3u) >= (b >> (3261363330u & 31))) { d += uint(int((id & b)) >> (704741059u & 31)); break; }
        u ^= uint(min(int((v | v)), int((u & 4220147296u))));
        array[uint(int(image.SampleLevel(nearest, (float2(uniforms[0].z & 7, i0 & 7) + 0.5) / 8.0, 0).x)) & 3] = uniforms[2].z;
      } }
      u += texels.Load(int3((int(uniforms[0].z) >= int(v) ? v : uniforms[3].z) & 7, (uniforms[2].z * v) & 7, 0)).w;
    } else {
      [branch] if (int((firstbitlow(u))) < int((d * v))) {
        u = (u < (int(uniforms[0].z) < int(uniforms[2].z) ? u : uniforms[0].z) ? v : (v * 1141351997u));
        d += ((b - b) | d);
      } else {
        d = (uint(abs(int((reversebits(b))))));
        a = min((b / (4220679679u | 1)), uint(int(d) >> (3828961078u & 31)));
        { uint t = a; a = c; c = t; }
      }
    }
    break;
  }
  case 2:
  case 1: {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (((d + 31u) & 3) != (max(c, 65535u) & 3)) {
        u += max((v % (i0 | 2)), 3u);
        array[(firstbithigh(id)) & 3] = ((id & uniforms[3].z) - 1883261084u);
        [branch] if ((reversebits(uniforms[3].z)) < (i0 & v)) { u = ((((uniforms[0].z >> (i0 & 31)) ^ uniforms[u & 3].w) & 1) == 0 ? (u * 1017567910u) : (i0 ^ 868267514u)); continue; }
      } else {
        [branch] if ((((uniforms[1].z ^ i0) ^ (uniforms[3].z & u)) & 1) == 0) { v = (countbits((uniforms[3].z * u))); break; }
      }
      [branch] if ((reversebits(i0)) < d) { b = uint(int(image.SampleLevel(nearest, (float2(uint(min(int(a), int(1376448680u))) & 7, uniforms[0].z & 7) + 0.5) / 8.0, 0).x)); continue; }
    } }
    array[(countbits(b)) & 3] = (uint(min(int(a), int(c))) % ((b * d) | 2));
    break;
  }
  }
  v ^= (uniforms[u & 3].w / ((u ^ u) | 1));
  d = uint(max(int(array[c & 3]), int(2398030975u)));
  [branch] if (((uint(int(image.SampleLevel(nearest, (float2(uniforms[3].z & 7, uniforms[0].z & 7) + 0.5) / 8.0, 0).w)) ^ v) & 1) == 0) {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      b += min((c | id), (uniforms[2].z >= id ? c : b));
    } }
    v += (uniforms[uniforms[2].z & 3].w * 4236868050u);
  } else {
    array[(c < v ? c : a) & 3] = (firstbitlow((countbits(d))));
    d += ((a - d) / ((b - 1479897431u) | 1));
    [branch] if ((id / (b | 1)) < uint(int(d) >> (a & 31))) {
      [branch] if ((uniforms[0].z << (u & 31)) < (countbits(uniforms[3].z))) {
        a = (firstbitlow(array[u & 3]));
        u += uint(min(int(u), int(uniforms[0].z)));
      } else {
        b ^= (uniforms[id & 3].w & (d | 16777215u));
        { uint t = c; c = b; b = t; }
        v = u;
      }
      b ^= uint(min(int((d >> (d & 31))), int(d)));
    } else {
      v += ((v & 491937267u) - 2373363575u);
      { uint t = c; c = a; a = t; }
    }
  }
  [branch] if (int((uniforms[1].z % (2147483647u | 2))) < int(uint(int(u) >> (u & 31)))) { c ^= array[(c + 4294967280u) & 3]; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if (((v << (uniforms[3].z & 31)) & 3) != (uniforms[0].z & 3)) {
    v ^= uint(int((v < v ? uniforms[0].z : u)) >> (3577572359u & 31));
  } else {
    d += uint(int((c | 3247924105u)) >> (2147483647u & 31));
    [branch] if (int((v - a)) >= int((c % (2120630104u | 2)))) {
      c ^= array[b & 3];
    }
  }
  c += uint(min(int(u), int(2419036552u)));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 31) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 24) % 42];
  result[id] = r;
}

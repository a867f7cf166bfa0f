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
  [forcecase] switch (u & 7) {
  default: {
    u = ((v & 3) != (uint(min(int(v), int(v))) & 3) ? uniforms[2].z : (uniforms[3].z | u));
    break;
  }
  case 7: {
    d = ((c & id) >= id ? b : uint(int(image.SampleLevel(nearest, (float2(u & 7, a & 7) + 0.5) / 8.0, 0).z)));
    break;
  }
  case 1:
  case 4: {
    array[((id & 7) < 6 ? b : c) & 3] = (id % ((a - b) | 2));
    array[min(c, b) & 3] = (d | 1789530459u);
    break;
  }
  }
  [branch] if (int((c - 3590422979u)) < int((countbits(c)))) {
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      b ^= (a >> (1733579622u & 31));
    } }
    v += (uint(max(int(v), int(u))) / (uniforms[u & 3].w | 1));
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      c ^= id;
      v ^= v;
      [branch] if (b < (reversebits(b))) {
        b = (-((a & 3) != (v & 3) ? d : b));
        d = max((-v), u);
        [branch] if ((id | id) >= ((c & 3) != (b & 3) ? v : c)) { continue; }
      } else {
        { uint t = d; d = c; c = t; }
        array[uint(min(int(c), int(32u))) & 3] = (uint(min(int(a), int(a))) < (firstbitlow(c)) ? (a % (668553815u | 2)) : (id + id));
        a = d;
      }
    } }
  } else {
    b ^= (uint(max(int(c), int(c))) + (((u ^ b) & 1) == 0 ? b : id));
    u += ((u + v) & v);
    [branch] if (((-u) & 3) != (u & 3)) {
      v += (uniforms[uniforms[3].z & 3].w ^ 65535u);
      [forcecase] switch ((id & 1u) & 7) {
      case 2: {
        d += uint(int(c) >> (3395348300u & 31));
        break;
      }
      case 7: {
        array[(-d) & 3] = uint(min(int((firstbitlow(b))), int(d)));
        d += uint(max(int(id), int((a << (7u & 31)))));
        break;
      }
      case 0:
      default: {
        { uint t = d; d = c; c = t; }
        break;
      }
      case 3: {
        a += uint(int((a + b)) >> ((int(c) < int(c) ? u : d) & 31));
        break;
      }
      }
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        u += uniforms[3].z;
      } }
      c = (texels.Load(int3(id & 7, c & 7, 0)).w >= (b * a) ? array[c & 3] : (((d ^ id) & 1) == 0 ? c : a));
    } else {
      array[raw.Load((d & 63) * 4) & 3] = ((b >> (c & 31)) & 3618816712u);
    }
    [branch] if ((~a) < (c ^ 1u)) {
      v = v;
      array[uint(min(int(d), int(d))) & 3] = array[a & 3];
    }
  }
  [branch] if (v >= (~uniforms[3].z)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    [branch] if (int((-v)) >= int(min(i0, v))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if (int(b) >= int((~b))) { continue; }
    [branch] if ((id & 7) < 4) { b += c; break; }
    [branch] if (array[id & 3] < (countbits(b))) {
      [branch] if (d >= (~a)) { a += c; continue; }
      [branch] if ((id & 3) != (b & 3)) { break; }
    }
  } }
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    [branch] if (int(a) < int(uint(min(int(a), int(a))))) { { uint t = c; c = a; a = t; } break; }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}

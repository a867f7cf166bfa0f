cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int(uint(max(int(uniforms[0].z), int(32u)))) >= int(v)) {
    [branch] if (max(uniforms[0].z, u) >= (d / (2u | 1))) { v ^= uint(max(int(min(u, v)), int(v))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      u ^= ((v / (u | 1)) >= (u ^ 16u) ? uniforms[0].z : uint(max(int(u), int(4294967280u))));
      b += uint(min(int((uint(abs(int(b))))), int(0u)));
      [branch] if (((min(id, d) ^ array[a & 3]) & 1) == 0) {
        [branch] if (uniforms[u & 3].w >= max(uniforms[0].z, 1823151046u)) { b ^= (d + 3413559266u); continue; }
        c += b;
      } else {
        [branch] if (int((~v)) >= int((i0 >> (i0 & 31)))) { u = v; break; }
        a = uint(int((a ^ uniforms[1].z)) >> (uint(min(int(i0), int(3162146047u))) & 31));
      }
    } }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if ((d & 3) != (uniforms[c & 3].w & 3)) { b += ((b / (2368360455u | 1)) - uniforms[id & 3].w); break; }
      [branch] if ((id & 7) < 1) { break; }
    } }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (int(id) < int((firstbitlow(u)))) { d = (uint(int(c) >> (d & 31)) | max(b, uniforms[3].z)); continue; }
      u = uniforms[3].z;
      c = (((id & 7) < 6 ? a : id) - 5u);
    } }
  } else {
    [forcecase] switch (c & 7) {
    case 2: {
      [branch] if (int(array[c & 3]) >= int(max(b, 3889580616u))) {
        b ^= ((~c) >> (b & 31));
        c += uniforms[(a < id ? uniforms[1].z : d) & 3].w;
        c ^= ((a ^ a) * 31u);
        a += uint(int(image.SampleLevel(nearest, (float2(uint(min(int(u), int(d))) & 7, uniforms[b & 3].w & 7) + 0.5) / 8.0, 0).x));
      }
      break;
    }
    case 1: {
      c ^= ((~d) << (array[b & 3] & 31));
      break;
    }
    default: {
      [branch] if (uniforms[0].z < uint(max(int(uniforms[0].z), int(0u)))) {
        { uint old; InterlockedCompareExchange(slots[id], (a | 872496958u), (uint(abs(int(c)))), old); d ^= old; }
        d += (array[v & 3] | min(a, 1056329439u));
      } else {
        { uint old; InterlockedAdd(slots[id], (a >> (1576252249u & 31)), old); c ^= old; }
        array[id & 3] = (b & array[b & 3]);
        u ^= uniforms[uint(int(image.SampleLevel(nearest, (float2(v & 7, uniforms[2].z & 7) + 0.5) / 8.0, 0).w)) & 3].w;
        b += uint(min(int((int(a) >= int(b) ? b : c)), int(d)));
      }
      break;
    }
    case 6:
    case 3: {
      d += min((c << (d & 31)), a);
      break;
    }
    }
  }
  c ^= u;
  [branch] if ((((~u) ^ min(uniforms[2].z, u)) & 1) == 0) { b = (uint(abs(int(d)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  d ^= ((reversebits(id)) >> (2477472811u & 31));
  [forcecase] switch ((id & 3208066738u) & 7) {
  case 1: {
    { uint t = a; a = b; b = t; }
    break;
  }
  case 2: {
    [branch] if ((id & 7) < 4) { c ^= ((reversebits(id)) - texels.Load(int3(c & 7, c & 7, 0)).y); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    v = ((uniforms[2].z ^ u) | (uniforms[2].z & 1762186882u));
    break;
  }
  case 4: {
    b += uint(min(int((firstbithigh(c))), int(1933680528u)));
    break;
  }
  default: {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        d ^= (firstbithigh((id >= id ? id : i1)));
      } }
    } }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (int(min(b, 4205635630u)) >= int(uint(min(int(c), int(b))))) { continue; }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        b += ((uint(abs(int(c)))) & (~b));
        [branch] if ((((d << (d & 31)) ^ uint(max(int(c), int(a)))) & 1) == 0) { a ^= a; continue; }
      } }
    } }
    break;
  }
  case 0: {
    v += uint(int((u / (u | 1))) >> (4294967295u & 31));
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if (int((d | d)) < int((id * id))) { continue; }
    array[(firstbitlow(id)) & 3] = id;
    [forcecase] switch ((c % (65535u | 2)) & 7) {
    case 2: {
      [branch] if (texels.Load(int3(d & 7, id & 7, 0)).z < (c * 1u)) { break; }
      [branch] if (i0 >= (id & i0)) {
        u += i0;
      }
      break;
    }
    case 1:
    case 5:
    case 0: {
      [branch] if ((a << (c & 31)) < ((id & 3) != (b & 3) ? b : c)) {
        a = id;
      } else {
        [branch] if (int((u & i0)) < int((v << (1u & 31)))) { break; }
        v ^= (uint(int(uniforms[1].z) >> (2783806002u & 31)) < uniforms[u & 3].w ? u : (i0 | uniforms[1].z));
        { uint old; InterlockedMin(slots[id], (b & 2811229767u), old); a ^= old; }
      }
      array[(a - 2147483648u) & 3] = (b % (0u | 2));
      break;
    }
    }
    [branch] if (max(uniforms[1].z, a) >= (int(b) < int(b) ? c : a)) { { uint old; InterlockedAdd(slots[id], c, old); c ^= old; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } }
  [branch] if (int(v) >= int((u / (3196863232u | 1)))) {
    [branch] if ((u / (u | 1)) >= (uniforms[2].z << (u & 31))) { { uint t = b; b = c; c = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } else {
    { uint t = a; a = b; b = t; }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      array[((d & 3) != (id & 3) ? u : c) & 3] = ((b + id) >> (a & 31));
      d += b;
      u += uniforms[(i0 + i0) & 3].w;
      [branch] if ((id & 7) < 5) { d += ((c * 65535u) & 3182976033u); continue; }
    } }
    [branch] if (((v >> (v & 31)) & 3) != (uniforms[0].z & 3)) {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        { uint t = b; b = d; d = t; }
        v ^= uniforms[min(v, v) & 3].w;
        d ^= d;
      } }
      d += (max(a, 2094956114u) & (-c));
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if (((u ^ (firstbitlow(v))) & 1) == 0) { continue; }
        d ^= (~(countbits(b)));
        v = uint(int((uniforms[0].z / (i0 | 1))) >> ((reversebits(u)) & 31));
      } }
    } else {
      c += texels.Load(int3((b | uniforms[1].z) & 7, (a - a) & 7, 0)).y;
      { uint t = c; c = a; a = t; }
      [forcecase] switch ((b << (id & 31)) & 7) {
      case 6: {
        d += max(((id & 7) < 5 ? v : a), (a * 65535u));
        v += ((int(u) < int(uniforms[3].z) ? uniforms[1].z : u) & (v << (2u & 31)));
        break;
      }
      case 3: {
        d += ((c - c) << (id & 31));
        u = uniforms[(v >> (255u & 31)) & 3].w;
        break;
      }
      case 5: {
        u = max(v, uint(int(u) >> (v & 31)));
        break;
      }
      default: {
        a ^= ((v / (4294967295u | 1)) >> ((id - c) & 31));
        break;
      }
      case 1:
      case 2: {
        c ^= array[uint(min(int(id), int(361933403u))) & 3];
        d ^= uniforms[2].z;
        break;
      }
      }
      [branch] if ((id & 7) < 3) {
        v = ((v << (uniforms[0].z & 31)) << (0u & 31));
        array[(b ^ c) & 3] = (countbits(b));
        a ^= uniforms[(c % (3383465563u | 2)) & 3].w;
        c += (max(b, a) >> (1841893458u & 31));
      } else {
        b ^= uint(min(int((firstbitlow(a))), int((id / (65535u | 1)))));
        d = min(min(a, uniforms[2].z), (c + a));
      }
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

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
  [forcecase] switch (b & 7) {
  case 0:
  case 5: {
    { uint t = d; d = a; a = t; }
    c ^= u;
    break;
  }
  }
  [branch] if ((firstbithigh(u)) < id) {
    [forcecase] switch ((u % (b | 2)) & 7) {
    default: {
      [branch] if (int(d) < int((b % (id | 2)))) { c += array[(id >> (641u & 31)) & 3]; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 3: {
      [branch] if (uint(min(int(c), int(a))) >= max(id, 2147483648u)) {
        [branch] if (array[id & 3] >= (d - c)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        b ^= c;
      }
      { precise uint t = max(uniforms[0].z, 4138577303u); d = t; }
      break;
    }
    case 6: {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        a = ((id - d) / ((a & a) | 1));
        v ^= (int(uint(int(v) >> (1902240049u & 31))) >= int(min(u, 2147483647u)) ? (((v ^ uniforms[3].z) & 1) == 0 ? v : v) : (i0 & 1426744585u));
        [branch] if (a >= (~a)) { { precise uint t = source[(~d) % 42].w; d = t; } continue; }
      } }
      break;
    }
    case 4: {
      [branch] if (((firstbitlow(v)) & 3) != ((int(v) < int(u) ? u : uniforms[2].z) & 3)) {
        a = uint(int(uniforms[u & 3].w) >> (u & 31));
        { precise uint t = uint(int((a & id)) >> ((-a) & 31)); a ^= t; }
      } else {
        b += a;
        { precise uint t = ((d / (2771105333u | 1)) & (((c ^ c) & 1) == 0 ? b : a)); c ^= t; }
        v = uniforms[uint(int(u) >> (v & 31)) & 3].w;
      }
      [branch] if ((id & 7) < 2) {
        { uint t = b; b = a; a = t; }
        { precise uint t = (a - 3488903309u); a = t; }
        b += uint(min(int(id), int((a + 3300571816u))));
        { precise uint t = id; a += t; }
      } else {
        b += ((id + c) % (2u | 2));
        { precise uint t = u; b = t; }
      }
      break;
    }
    case 0: {
      c += max((id % (4005892904u | 2)), 65u);
      break;
    }
    }
    { precise uint t = min(id, uint(max(int(d), int(c)))); d ^= t; }
  }
  [branch] if ((id ^ u) < b) {
    c = uint(max(int(uniforms[2].z), int((c / (id | 1)))));
    { precise uint t = uniforms[(d / (u | 1)) & 3].w; a = t; }
    [branch] if (((c & u) & 3) != (max(d, 2497376558u) & 3)) {
      c = raw.Load((max(b, c) & 63) * 4);
      [branch] if (id < (id + 2372878163u)) {
        { precise uint t = min((uniforms[3].z & 2031493517u), asuint(clamp((float(a & 0xFFFF) * 0.25), -1e30, 1e30))); a += t; }
        d ^= ((v >= c ? d : b) - array[d & 3]);
      } else {
        a ^= d;
        [branch] if (int(((a & 3) != (d & 3) ? b : a)) >= int(uint(int(id) >> (1377936525u & 31)))) { array[(b / (u | 1)) & 3] = (c - 2u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        u = ((v ^ v) & uint(int(u) >> (uniforms[2].z & 31)));
        { precise uint t = uint((float(int(c)) + float(uniforms[2].z))); a ^= t; }
      }
      v += u;
      b = raw.Load((raw.Load((c & 63) * 4) & 63) * 4);
    }
    b ^= (int(max(v, 2117958870u)) < int((id >> (a & 31))) ? (a | 1207148722u) : raw.Load((a & 63) * 4));
  } else {
    d = uint(max(int(id), int(851568583u)));
    [branch] if ((id & 7) < 6) {
      [branch] if (v < uniforms[v & 3].w) {
        { precise uint t = (u | 4090544725u); d += t; }
        a += (countbits(a));
      } else {
        c += (~uint(max(int(a), int(c))));
        { precise uint t = min((b - d), uint(max(65536.0, float(int(id))))); c = t; }
      }
      [forcecase] switch (max(id, c) & 7) {
      case 7: {
        d ^= ((id * id) % ((c >> (b & 31)) | 2));
        break;
      }
      case 4:
      case 1: {
        b = ((countbits(c)) + max(b, 2919126759u));
        d ^= c;
        break;
      }
      case 5: {
        { uint t = d; d = b; b = t; }
        break;
      }
      }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        d = id;
      } }
    } else {
      { precise uint t = a; b += t; }
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        [branch] if (((c ^ (b < v ? u : id)) & 1) == 0) { array[uint(int(d) >> (id & 31)) & 3] = (raw.Load((c & 63) * 4) & 565435107u); continue; }
        b = min(a, i0);
      } }
    }
    { precise uint t = a; c = t; }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [forcecase] switch ((i0 ^ uniforms[2].z) & 7) {
      case 3: {
        a = (uint(max(int(a), int(u))) | (c * 4212448866u));
        b = ((i0 * b) ^ array[c & 3]);
        break;
      }
      case 1: {
        array[(id / (u | 1)) & 3] = uniforms[(-a) & 3].w;
        break;
      }
      case 4:
      default: {
        [branch] if (((raw.Load((i0 & 63) * 4) ^ u) & 1) == 0) { b ^= source[(uint(abs(int(id)))) % 42].z; break; }
        u += (min(i0, i0) >= i0 ? uniforms[v & 3].w : i0);
        break;
      }
      case 5: {
        c ^= (~(c < i0 ? a : a));
        break;
      }
      }
    } }
  }
  b = uniforms[3].z;
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
      [branch] if ((min(i0, u) & 3) != ((i0 * v) & 3)) {
        [branch] if (((uint(int(c) >> (i1 & 31)) ^ u) & 1) == 0) { break; }
      } else {
        v = ((i1 << (i1 & 31)) % (641u | 2));
        [branch] if ((id & 7) < 3) { { uint t = d; d = c; c = t; } continue; }
      }
      { [loop] for (uint i2 = 0; i2 < (typed[uniforms[2].y & 15] & 3); ++i2) {
        a ^= max(c, uint(min(int(b), int(1312746989u))));
        [branch] if (((uint(int(image.SampleLevel(nearest, (float2(uniforms[2].z & 7, uniforms[1].z & 7) + 0.5) / 8.0, 0).z)) ^ ((i2 & 3) != (uniforms[0].z & 3) ? i0 : u)) & 1) == 0) { { precise uint t = ((((uint(abs(int(id)))) ^ (a | b)) & 1) == 0 ? (i1 / (986427174u | 1)) : (reversebits(id))); d += t; } break; }
        b ^= ((uniforms[2].z < u ? c : a) % (5u | 2));
      } }
      a = c;
      [forcecase] switch (uniforms[d & 3].w & 7) {
      case 1: {
        { precise uint t = (~(id ^ id)); c = t; }
        break;
      }
      case 6:
      case 3: {
        { precise uint t = uint(max(int((id >> (64u & 31))), int((a - d)))); a += t; }
        break;
      }
      case 4: {
        [branch] if ((uint(int(b) >> (d & 31)) & 3) != (c & 3)) { v += ((uniforms[2].z & u) * 4294967280u); break; }
        [branch] if (uint(max(int(v), int(669722481u))) >= uint(int(image.SampleLevel(nearest, (float2(c & 7, b & 7) + 0.5) / 8.0, 0).z))) { break; }
        break;
      }
      case 7: {
        c ^= d;
        break;
      }
      }
    } }
    [branch] if ((u & 3) != ((i0 * i0) & 3)) {
      b = ((i0 / (d | 1)) % (4294967295u | 2));
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        c += (min(a, d) / (source[id % 42].x | 1));
      } }
    }
    array[(int(b) < int(uniforms[0].z) ? i0 : d) & 3] = ((a | 2147483648u) | (a * 2746381661u));
    [branch] if (((u ^ (v / (1310236863u | 1))) & 1) == 0) { array[(b << (a & 31)) & 3] = ((-c) | min(id, c)); break; }
  } }
  c = ((c + v) >= (c ^ b) ? (firstbitlow(d)) : (b + 619603037u));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}

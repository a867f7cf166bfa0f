cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c += (uint(abs(int((a % (5u | 2))))));
  [branch] if ((countbits(c)) >= d) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    [branch] if (((uniforms[2].z << (1237923047u & 31)) & 3) != ((i0 + 31u) & 3)) { break; }
    a += id;
  } }
  [forcecase] switch ((~v) & 7) {
  default: {
    [branch] if ((id >> (1u & 31)) < (b << (c & 31))) {
      [branch] if (int(source[c % 42].w) < int((u << (c & 31)))) { v += uniforms[2].z; discard; }
      [branch] if (int((uniforms[1].z % (3383369391u | 2))) < int((-u))) {
        d ^= ((((uint(abs(int(d)))) ^ (v % (uniforms[2].z | 2))) & 1) == 0 ? (v + v) : max(id, c));
        array[(b % (v | 2)) & 3] = (((c ^ (c << (id & 31))) & 1) == 0 ? (c << (d & 31)) : typed[a & 63]);
        a ^= (uint(int(a) >> (c & 31)) % (570496994u | 2));
      } else {
        { precise uint t = (min(a, c) << ((id < b ? c : id) & 31)); a ^= t; }
        array[u & 3] = b;
        d += d;
      }
      d ^= id;
      v = ((int(uniforms[0].z) >= int(u) ? u : v) % (uniforms[0].z | 2));
    } else {
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        a = max((uniforms[3].z ^ u), 697632458u);
        b ^= d;
        a += array[a & 3];
        a = uint(int(d) >> ((d << (b & 31)) & 31));
      } }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        [branch] if ((-b) >= c) { c ^= ((array[d & 3] & 3) != (max(a, 1758900784u) & 3) ? uint(min(int(c), int(uniforms[3].z))) : (i0 | c)); continue; }
      } }
      { precise uint t = ((id % (3226711870u | 2)) + ((a & 3) != (c & 3) ? b : a)); c += t; }
    }
    { precise uint t = a; d = t; }
    break;
  }
  case 2: {
    array[b & 3] = (int(uniforms[c & 3].w) >= int(max(a, id)) ? (b < id ? b : c) : d);
    break;
  }
  case 5:
  case 3: {
    b = c;
    break;
  }
  }
  d ^= (uint(int(id) >> (b & 31)) * min(b, id));
  [forcecase] switch (uniforms[1].z & 7) {
  case 3: {
    c ^= (source[u % 42].z - 2878904139u);
    array[min(d, 190689305u) & 3] = array[(v & id) & 3];
    break;
  }
  case 2: {
    u += uniforms[2].z;
    d += (b ^ 1232410665u);
    break;
  }
  case 5:
  case 0: {
    { precise uint t = uint((round(float(b)))); d += t; }
    break;
  }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch (array[uniforms[3].z & 3] & 7) {
  case 7: {
    u ^= ((((uniforms[2].z ^ uniforms[0].z) & 1) == 0 ? v : u) << (255u & 31));
    break;
  }
  case 6: {
    [branch] if (((a ^ uniforms[0].z) & 3) != (source[a % 42].x & 3)) { a += (b >> ((c < b ? b : d) & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if ((int(c) < int(u) ? id : b) < (c << (c & 31))) {
      [forcecase] switch (d & 7) {
      case 1:
      case 2:
      case 4:
      case 3: {
        v = uniforms[1].z;
        a ^= ((-id) & 455270090u);
        break;
      }
      }
      [branch] if ((d / (b | 1)) >= uint(min(int(b), int(31u)))) {
        b = max((a / (a | 1)), uint(max(int(c), int(d))));
        { uint t = c; c = a; a = t; }
        b ^= array[a & 3];
      }
      { precise uint t = ((id | 1641708468u) * (firstbithigh(c))); c += t; }
    }
    break;
  }
  case 3: {
    { precise uint t = uniforms[d & 3].w; c ^= t; }
    break;
  }
  case 5: {
    [branch] if (int((b >> (v & 31))) < int(d)) { d += source[(uint(abs(int(b)))) % 42].w; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [forcecase] switch ((uniforms[1].z ^ u) & 7) {
    case 7:
    case 1:
    default: {
      [branch] if (min(d, id) < d) {
        c += b;
        { precise uint t = array[uniforms[id & 3].w & 3]; b = t; }
        u ^= min(uniforms[0].z, uniforms[2].z);
        d = (id & (b & 3998362489u));
      }
      { uint t = a; a = d; d = t; }
      break;
    }
    case 2: {
      [branch] if ((((d / (b | 1)) ^ (d / (c | 1))) & 1) == 0) { { precise uint t = uint(int((d << (id & 31))) >> (c & 31)); b += t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      d = uint(int(min(c, 16u)) >> (array[u & 3] & 31));
      break;
    }
    case 3: {
      { precise uint t = (countbits(source[d % 42].x)); b += t; }
      break;
    }
    }
    break;
  }
  default: {
    [branch] if (int((u ^ v)) >= int(uint(min(int(u), int(u))))) {
      [forcecase] switch (d & 7) {
      case 2:
      default: {
        { precise uint t = (array[c & 3] / (id | 1)); a = t; }
        { precise uint t = (uniforms[d & 3].w - uniforms[d & 3].w); a = t; }
        break;
      }
      case 3: {
        { precise uint t = array[(firstbithigh(d)) & 3]; d += t; }
        break;
      }
      }
      d = (~array[b & 3]);
      b += d;
    } else {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        c = max((c >> (b & 31)), 65u);
      } }
    }
    u = uint(max(int((int(uniforms[2].z) < int(uniforms[2].z) ? v : u)), int((v & v))));
    break;
  }
  }
  [branch] if (int(uint(min(int(d), int(uniforms[0].z)))) >= int((-uniforms[1].z))) {
    { precise uint t = c; c ^= t; }
  }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    c += source[id % 42].w;
  } }
  a = uint(int(c) >> (4134711834u & 31));
  a += min(uint(min(int(c), int(c))), (((id ^ a) & 1) == 0 ? id : a));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
Varyings vs(uint vertex : SV_VertexID) {
  Varyings output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}

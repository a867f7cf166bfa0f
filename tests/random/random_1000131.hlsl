cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c ^= max(a, (id >> (id & 31)));
  u = uint(max(int((u * 2147483648u)), int(2800203544u)));
  d ^= ((array[v & 3] & 3) != ((firstbithigh(d)) & 3) ? uint(max(int(d), int(c))) : (b | id));
  [forcecase] switch ((v + d) & 7) {
  case 7: {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if ((((id % (3148413513u | 2)) ^ (d + 4126896741u)) & 1) == 0) {
        [branch] if (int((c ^ u)) < int(c)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[uniforms[2].z & 3] = ((reversebits(a)) >= uint(max(int(a), int(c))) ? (a & 278433167u) : (c % (4294967280u | 2)));
        u ^= (firstbitlow(uint(min(int(i0), int(v)))));
        u ^= ((u ^ 2308976645u) >= (countbits(uniforms[1].z)) ? (uniforms[0].z + u) : (v ^ u));
      }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        a ^= ((a >> (3824540144u & 31)) + (b >> (a & 31)));
        a ^= uint(max(int((firstbithigh(a))), int(3029677854u)));
        array[(b + 7u) & 3] = d;
        [branch] if ((id / (3423624943u | 1)) < (i1 + a)) { continue; }
      } }
    } }
    break;
  }
  case 2: {
    c = uniforms[3].z;
    [forcecase] switch (uint(max(int(u), int(uniforms[1].z))) & 7) {
    case 0: {
      array[uint(int(uniforms[0].z) >> (b & 31)) & 3] = (int(uint(int(b) >> (a & 31))) < int(uint(min(int(id), int(b)))) ? min(b, d) : uint(int(id) >> (d & 31)));
      break;
    }
    case 7: {
      d = id;
      break;
    }
    }
    break;
  }
  case 0: {
    u = (uniforms[2].z + 1u);
    [forcecase] switch (id & 7) {
    case 5: {
      [forcecase] switch ((firstbitlow(b)) & 7) {
      case 0:
      case 4:
      case 5: {
        { uint old; InterlockedAnd(slots[id], (d >> (d & 31)), old); a ^= old; }
        break;
      }
      }
      { uint old; InterlockedMax(slots[id], a, old); d ^= old; }
      break;
    }
    case 0:
    default: {
      b ^= ((id >= d ? id : c) ^ 31u);
      [branch] if (c < b) { { uint t = b; b = d; d = t; } discard; }
      break;
    }
    case 7: {
      [branch] if ((d & 3) != ((v >> (3606584200u & 31)) & 3)) {
        b = uint(int((((b ^ b) & 1) == 0 ? uniforms[3].z : v)) >> (c & 31));
        d += id;
        u ^= uint(max(int(u), int(641u)));
      } else {
        v += u;
        a ^= ((firstbitlow(uniforms[2].z)) >> (uint(max(int(c), int(uniforms[0].z))) & 31));
      }
      break;
    }
    }
    break;
  }
  default: {
    c ^= (min(uniforms[2].z, a) * (uniforms[3].z << (7u & 31)));
    break;
  }
  case 1: {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if ((v - 641u) < i0) {
        [branch] if (uint(int(v) >> (395263274u & 31)) >= uint(min(int(u), int(uniforms[3].z)))) { discard; }
        u = uniforms[(v & v) & 3].w;
        u = ((countbits(u)) < uniforms[i0 & 3].w ? (v % (u | 2)) : max(uniforms[3].z, uniforms[3].z));
      } else {
        u = (uint(abs(int(uniforms[3].z))));
      }
      [branch] if (int(d) >= int(c)) { d ^= c; continue; }
      { uint old; InterlockedAnd(slots[id], (d < a ? c : d), old); c ^= old; }
    } }
    break;
  }
  }
  [branch] if (int(id) >= int(id)) {
    d ^= ((uint(abs(int(d)))) / (3365976053u | 1));
    [branch] if (max(d, 65535u) < id) { array[uint(min(int(id), int(u))) & 3] = c; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [forcecase] switch ((uniforms[3].z % (16u | 2)) & 7) {
    case 2: {
      [branch] if (((-uniforms[2].z) & 3) != (max(b, 2u) & 3)) {
        a = (uint(min(int(a), int(1367992098u))) / ((v + 2169381656u) | 1));
        a = uint(int((b >> (d & 31))) >> (65535u & 31));
        c += (uint(max(int(id), int(2349824490u))) | 1832416013u);
      } else {
        a ^= (uniforms[0].z << (2857930970u & 31));
        v ^= (uint(int(v) >> (3122470406u & 31)) + uint(max(int(u), int(v))));
      }
      break;
    }
    case 4: {
      [branch] if (((array[b & 3] ^ (firstbithigh(u))) & 1) == 0) {
        a = (a - 1801623476u);
        d += max((d % (2155841746u | 2)), (b + b));
      }
      break;
    }
    default: {
      a ^= uint(max(int(c), int(3u)));
      break;
    }
    }
    v ^= ((int(uniforms[3].z) >= int(v) ? v : v) >> (4294967295u & 31));
  }
  v = uint(int((uniforms[2].z >= uniforms[3].z ? u : u)) >> (uint(min(int(u), int(uniforms[2].z))) & 31));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch (min(b, b) & 7) {
  case 0:
  case 1:
  case 5:
  case 2: {
    v ^= ((u * 1898133234u) >= uint(min(int(uniforms[0].z), int(765995495u))) ? (u & 5u) : uint(int(uniforms[0].z) >> (0u & 31)));
    [branch] if (uniforms[v & 3].w < (int(uniforms[1].z) < int(u) ? u : uniforms[1].z)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  }
  b ^= (firstbithigh((d / (16u | 1))));
  [forcecase] switch ((uint(abs(int(u)))) & 7) {
  case 3: {
    a = (d << (min(d, d) & 31));
    [branch] if (int(max(v, 551135102u)) < int((u / (u | 1)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  case 1:
  case 2: {
    u += uint(min(int(u), int(27926267u)));
    d = ((d >= a ? a : b) < b ? (b | a) : array[d & 3]);
    break;
  }
  }
  [branch] if ((u & 3) != ((uniforms[1].z * 16u) & 3)) {
    d = uniforms[((id & 7) < 3 ? c : v) & 3].w;
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [forcecase] switch (uniforms[uniforms[3].z & 3].w & 7) {
      case 5: {
        v += (((u & 3) != (u & 3) ? u : v) >> (uniforms[3].z & 31));
        break;
      }
      case 7:
      default: {
        a ^= d;
        b += a;
        break;
      }
      case 3: {
        c += (int((id >= b ? id : id)) < int((id << (2748683737u & 31))) ? min(v, 1u) : uint(min(int(b), int(a))));
        break;
      }
      case 1:
      case 6: {
        c ^= b;
        break;
      }
      }
      c += (((uint(min(int(i0), int(3365597262u))) ^ id) & 1) == 0 ? (d | a) : uint(int(a) >> (b & 31)));
      [branch] if ((a << (2u & 31)) < (d < b ? d : d)) {
        b ^= uint(max(int((d + d)), int(id)));
        v = (int((v / (v | 1))) >= int((((uniforms[1].z ^ i0) & 1) == 0 ? uniforms[2].z : v)) ? (uniforms[1].z - 3643544182u) : v);
        c += (min(d, b) / (uint(int(c) >> (id & 31)) | 1));
        u = (max(v, 895843232u) >> (v & 31));
      }
      u += ((i0 | v) & 2462269348u);
    } }
    [branch] if ((uniforms[1].z & 3) != ((u | 65u) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    c ^= (b + (id * 3568861063u));
  } else {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      u = min((int(i0) >= int(uniforms[0].z) ? i0 : u), 64u);
      v = v;
      b = min(a, 2337858146u);
    } }
  }
  v += ((int(v) >= int(v) ? u : v) / (u | 1));
  [forcecase] switch ((a >> (697220236u & 31)) & 7) {
  case 3: {
    b ^= b;
    break;
  }
  case 4:
  case 0: {
    [forcecase] switch (((d & 3) != (uniforms[3].z & 3) ? c : c) & 7) {
    case 0: {
      v += ((reversebits(v)) + uniforms[0].z);
      break;
    }
    case 1: {
      { uint t = c; c = b; b = t; }
      break;
    }
    default: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        array[uint(int(c) >> (3011033089u & 31)) & 3] = uint(max(int(uniforms[c & 3].w), int(552921406u)));
        u = uint(max(int((-uniforms[3].z)), int(2770191436u)));
      } }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        { uint t = b; b = c; c = t; }
        u = ((uint(int(i0) >> (v & 31)) & 3) != (i0 & 3) ? (v / (i0 | 1)) : uint(max(int(v), int(v))));
        a = ((((c << (c & 31)) ^ uint(int(c) >> (b & 31))) & 1) == 0 ? min(u, i0) : (-b));
      } }
      break;
    }
    case 4: {
      c = a;
      break;
    }
    case 5: {
      u = uniforms[max(uniforms[1].z, v) & 3].w;
      break;
    }
    }
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (int(u) >= int((countbits(v)))) {
      v += (uint(abs(int((i0 / (16777215u | 1))))));
    } else {
      [branch] if ((id & 7) < 6) { b ^= b; continue; }
    }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Shape(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  array[(c + b) & 3] = (uint(max(int(a), int(c))) - uniforms[b & 3].w);
  c += (firstbithigh(b));
  b += ((b >> (a & 31)) - 32u);
  b ^= (array[b & 3] | array[v & 3]);
  v += uint(int(u) >> ((-u) & 31));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
Varyings vs(uint vertex : SV_VertexID) {
  Varyings output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
[maxvertexcount(3)]
void gs(triangle Varyings input[3], inout TriangleStream<Varyings> stream) {
  uint4 change = Shape(input[2].values.x % 42);
  [unroll] for (uint i = 0; i < 3; ++i) {
    Varyings output = input[i];
    output.values = (output.values ^ change.yzwx) + i * 17;
    stream.Append(output);
  }
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}

cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int((v >> (65u & 31))) >= int((a << (2147483648u & 31)))) {
    { uint t = c; c = d; d = t; }
    u += max(uniforms[v & 3].w, 2u);
    c += max(uint(max(int(b), int(a))), 4294967280u);
  } else {
    array[id & 3] = (c % (a | 2));
    c = raw.Load((a & 63) * 4);
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        a = (firstbithigh(max(a, 5u)));
      } }
    } }
  }
  [forcecase] switch ((a ^ 3273860039u) & 7) {
  case 6: {
    u ^= ((v % (uniforms[2].z | 2)) % (1941444431u | 2));
    break;
  }
  case 3: {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        c += (~(u << (2u & 31)));
        a ^= ((a % (980582328u | 2)) % (source[b % 42].y | 2));
        [branch] if ((((v < v ? uniforms[1].z : u) ^ (~u)) & 1) == 0) { c ^= (((c ^ a) & 1) == 0 ? id : (countbits(a))); break; }
      } }
      [branch] if (int(c) >= int(uint(max(int(c), int(id))))) {
        u += min(uniforms[v & 3].w, 3196739813u);
        c ^= array[uint(max(int(b), int(a))) & 3];
        d = ((d >> (1106745166u & 31)) * min(a, 3510490551u));
        v ^= raw.Load((uniforms[v & 3].w & 63) * 4);
      }
      [branch] if (int(d) >= int(id)) {
        [branch] if (int((id & 2192370521u)) >= int((firstbitlow(b)))) { break; }
      } else {
        b ^= uint(max(int((firstbitlow(d))), int(uint(int(v) >> (c & 31)))));
        u += i0;
        v ^= ((i0 ^ u) | u);
        { uint t = d; d = b; b = t; }
      }
      [forcecase] switch (max(id, i0) & 7) {
      case 7: {
        [branch] if ((u & 3) != ((u << (1353209733u & 31)) & 3)) { break; }
        a += d;
        break;
      }
      case 3: {
        v ^= u;
        [branch] if ((id & 7) < 4) { break; }
        break;
      }
      case 0: {
        v ^= (uint(max(int(i0), int(u))) % ((uniforms[3].z >> (v & 31)) | 2));
        break;
      }
      }
    } }
    [branch] if ((((v % (u | 2)) ^ (v - u)) & 1) == 0) {
      [forcecase] switch ((int(v) < int(v) ? uniforms[0].z : v) & 7) {
      case 5: {
        a = (raw.Load((c & 63) * 4) - (id >> (1u & 31)));
        b += (int((id % (b | 2))) < int(uint(int(id) >> (id & 31))) ? c : id);
        break;
      }
      case 3: {
        v += uniforms[uniforms[uniforms[0].z & 3].w & 3].w;
        a += (-(d << (u & 31)));
        break;
      }
      case 4: {
        a += (~a);
        v += (u + 641u);
        break;
      }
      case 0: {
        array[(-b) & 3] = uniforms[id & 3].w;
        break;
      }
      default:
      case 1: {
        d += d;
        a += min((int(b) < int(c) ? a : a), (b % (869325166u | 2)));
        break;
      }
      }
      d += (a | d);
      d ^= array[id & 3];
    } else {
      b += (d << (b & 31));
      u ^= uniforms[1].z;
      [branch] if (int((u | 2351317424u)) < int((c & 16777215u))) { d += c; discard; }
      c += id;
    }
    break;
  }
  case 4: {
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        d = uniforms[1].z;
      } }
    } }
    break;
  }
  default:
  case 5: {
    { uint t = c; c = d; d = t; }
    break;
  }
  }
  u ^= (v & source[v % 42].w);
  [branch] if (b < typed[b & 63]) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  d ^= a;
  a += ((a << (id & 31)) / (uint(max(int(d), int(d))) | 1));
  [branch] if ((id & 7) < 5) {
    a += typed[u & 63];
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch ((id / (2873097583u | 1)) & 7) {
  case 2:
  case 1: {
    u = u;
    { uint t = b; b = a; a = t; }
    break;
  }
  case 5: {
    b ^= ((int(v) < int(id) ? b : id) << ((firstbithigh(a)) & 31));
    break;
  }
  }
  { uint t = d; d = b; b = t; }
  { uint t = a; a = d; d = t; }
  u = (min(uniforms[3].z, uniforms[3].z) >= uint(min(int(v), int(uniforms[1].z))) ? (v % (v | 2)) : (v >> (u & 31)));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Shape(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (((a + a) & 3) != ((u * d) & 3)) {
    [forcecase] switch (d & 7) {
    case 1:
    case 7: {
      u ^= (uint(abs(int((int(u) >= int(u) ? u : uniforms[1].z)))));
      break;
    }
    case 0: {
      a = b;
      { uint t = a; a = d; d = t; }
      break;
    }
    default: {
      array[(d - u) & 3] = ((uint(abs(int(uniforms[2].z)))) * (id - v));
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        [branch] if (((c | d) & 3) != (uint(max(int(a), int(3892330438u))) & 3)) { break; }
        u ^= ((v << (3451230584u & 31)) % (1310921637u | 2));
      } }
      break;
    }
    }
    b ^= (array[uniforms[0].z & 3] % (id | 2));
    d ^= a;
  } else {
    [branch] if (max(u, 2991845430u) >= (u % (u | 2))) {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        c = c;
      } }
      b = b;
      u = (firstbitlow(uniforms[u & 3].w));
    } else {
      [branch] if (((a & b) & 3) != (d & 3)) {
        array[array[d & 3] & 3] = ((((id >= a ? uniforms[2].z : c) ^ d) & 1) == 0 ? (a * id) : uniforms[3].z);
        u += max((firstbitlow(u)), uniforms[3].z);
      } else {
        a += c;
        c = id;
        v += ((((uniforms[2].z ^ v) & 1) == 0 ? u : uniforms[3].z) * 776913731u);
        b = uniforms[(u << (a & 31)) & 3].w;
      }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        u ^= ((firstbitlow(u)) / (uniforms[2].z | 1));
      } }
      u ^= v;
    }
  }
  b = uniforms[(b + 16u) & 3].w;
  [forcecase] switch ((firstbitlow(uniforms[3].z)) & 7) {
  case 6: {
    a = ((firstbithigh(a)) & uint(int(b) >> (d & 31)));
    [branch] if ((id & 7) < 4) {
      b += array[max(d, uniforms[1].z) & 3];
      [branch] if ((uint(max(int(b), int(d))) & 3) != (d & 3)) {
        { uint t = b; b = a; a = t; }
        { uint t = a; a = d; d = t; }
        b += ((reversebits(c)) % (2210593139u | 2));
      }
      array[(int(b) >= int(b) ? d : b) & 3] = ((firstbitlow(v)) | 4294967295u);
    } else {
      [forcecase] switch ((v & 641u) & 7) {
      default: {
        v += ((u < uniforms[3].z ? v : v) & 1478093561u);
        c = id;
        break;
      }
      case 2: {
        c = d;
        break;
      }
      case 7: {
        a += (reversebits(min(b, 3017883136u)));
        a = ((c ^ 2147483647u) + 7u);
        break;
      }
      }
      array[(((d ^ a) & 1) == 0 ? v : d) & 3] = (max(a, 2147483647u) & (countbits(id)));
      u = ((uint(abs(int(v)))) * 16u);
    }
    break;
  }
  case 4:
  case 3: {
    { uint t = d; d = a; a = t; }
    break;
  }
  default: {
    [branch] if (int((d ^ 3863595239u)) < int(source[d % 42].z)) {
      [branch] if (((uniforms[0].z ^ uniforms[0].z) & 1) == 0) {
        d = u;
        v += uint(max(int((v + u)), int(uint(int(u) >> (1u & 31)))));
        a = (uniforms[1].z >> (1701319574u & 31));
      } else {
        v += v;
        a += ((id >> (c & 31)) - 2147483648u);
        d = max((id / (c | 1)), 65u);
      }
      a ^= uint(max(int((-uniforms[2].z)), int(max(id, c))));
      u ^= uniforms[3].z;
      u ^= uniforms[3].z;
    } else {
      { uint t = c; c = d; d = t; }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        u = ((u & v) / (646541878u | 1));
        array[(countbits(id)) & 3] = typed[(uint(abs(int(id)))) & 63];
      } }
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        c ^= (uint(min(int(a), int(2u))) % (2484187465u | 2));
      } }
      b ^= uint(min(int(((d & 3) != (id & 3) ? a : a)), int((((a ^ uniforms[0].z) & 1) == 0 ? c : d))));
    }
    c += (firstbithigh(min(b, id)));
    break;
  }
  case 7:
  case 0: {
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      v += (reversebits((v & uniforms[3].z)));
    } }
    v += max((v << (uniforms[1].z & 31)), 834360353u);
    break;
  }
  }
  [branch] if (max(c, id) >= (b >> (2572020799u & 31))) {
    [forcecase] switch ((uniforms[0].z ^ u) & 7) {
    case 3: {
      v += uint(min(int((firstbitlow(uniforms[1].z))), int(641u)));
      [forcecase] switch ((uniforms[0].z / (v | 1)) & 7) {
      case 0:
      case 3: {
        u = uint(min(int(max(v, u)), int(2351475052u)));
        break;
      }
      case 6: {
        [branch] if (int((uniforms[3].z * u)) >= int(uint(max(int(u), int(u))))) { a += uint(max(int(a), int((b / (b | 1))))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      default: {
        a += uint(min(int(v), int(4294967295u)));
        break;
      }
      case 2: {
        u ^= u;
        break;
      }
      }
      break;
    }
    default:
    case 7: {
      [branch] if (uint(int(d) >> (a & 31)) >= (c + 1582808341u)) {
        array[(id & b) & 3] = array[d & 3];
        u = ((uniforms[0].z % (2155026759u | 2)) % (min(u, u) | 2));
        d += uint(int((u >= id ? uniforms[3].z : b)) >> (16u & 31));
      } else {
        array[d & 3] = uint(min(int((b >= c ? b : d)), int(uint(max(int(c), int(3u))))));
      }
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        a += (uint(min(int(d), int(b))) % (3605406244u | 2));
        u ^= ((int(uniforms[0].z) >= int(v) ? i0 : u) << (uint(min(int(u), int(u))) & 31));
        a += ((id % (c | 2)) & id);
      } }
      break;
    }
    }
    a ^= (id | d);
    u += uniforms[(int(u) >= int(u) ? u : u) & 3].w;
    [forcecase] switch (uint(max(int(v), int(v))) & 7) {
    case 6: {
      d ^= ((a | 2686353341u) ^ min(b, d));
      break;
    }
    case 7:
    case 3: {
      [forcecase] switch (d & 7) {
      default: {
        [branch] if (a >= min(id, id)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        u = uniforms[0].z;
        break;
      }
      case 4: {
        v = u;
        [branch] if (array[c & 3] < (d - b)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 2: {
        d ^= ((b - 1466668873u) * (c % (a | 2)));
        d ^= (int(max(a, c)) >= int(b) ? array[a & 3] : (firstbitlow(a)));
        break;
      }
      case 7: {
        u ^= (u >> (3535370314u & 31));
        break;
      }
      case 3: {
        { uint t = d; d = c; c = t; }
        v ^= (raw.Load((uniforms[3].z & 63) * 4) ^ 3u);
        break;
      }
      }
      break;
    }
    }
  }
  v ^= uniforms[3].z;
  v ^= (uniforms[v & 3].w / (65u | 1));
  u += (uniforms[1].z - 3u);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
Varyings vs(uint vertex : SV_VertexID) {
  Varyings output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
[maxvertexcount(3)]
void gs(triangle Varyings input[3], inout TriangleStream<Varyings> stream) {
  uint4 change = Shape(input[0].values.x % 42);
  [unroll] for (uint i = 0; i < 3; ++i) {
    Varyings output = input[i];
    output.values = (output.values ^ change.yzwx) + i * 53;
    stream.Append(output);
  }
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}

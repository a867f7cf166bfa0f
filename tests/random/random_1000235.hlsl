cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch (uniforms[u & 3].w & 7) {
  case 4: {
    array[id & 3] = ((b < a ? id : v) << (64u & 31));
    break;
  }
  default:
  case 3: {
    [forcecase] switch ((u << (uniforms[1].z & 31)) & 7) {
    case 4: {
      { precise uint t = (c & (id << (85989496u & 31))); d = t; }
      break;
    }
    case 6: {
      a += uint(max(int(uint(min(int(b), int(3828338735u)))), int(b)));
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        b = uint(min(int(uint(max(int(c), int(2098978962u)))), int(1151313974u)));
        a = uint(int(c) >> (min(id, d) & 31));
      } }
      break;
    }
    default: {
      array[uint(max(int(b), int(d))) & 3] = v;
      { precise uint t = (id >> (477208703u & 31)); c += t; }
      break;
    }
    case 0: {
      { precise uint t = (-min(a, 2147483647u)); b = t; }
      [forcecase] switch (source[c % 42].x & 7) {
      case 1: {
        { uint t = b; b = c; c = t; }
        d += max((a - id), 642359995u);
        break;
      }
      case 4: {
        a += d;
        b ^= (countbits((d >> (1344177597u & 31))));
        break;
      }
      case 2: {
        b = array[(b >> (1440227069u & 31)) & 3];
        break;
      }
      }
      break;
    }
    }
    break;
  }
  case 1:
  case 6:
  case 0: {
    [branch] if ((id & 7) < 2) {
      [branch] if ((id & 7) < 1) {
        b = ((c & 3) != ((d | 7u) & 3) ? b : (firstbithigh(u)));
        { precise uint t = uniforms[(a & a) & 3].w; b = t; }
        { precise uint t = min((d >= c ? uniforms[1].z : d), (uint(abs(int(a))))); c = t; }
        c += uniforms[2].z;
      }
      a ^= uint(int(v) >> (5u & 31));
      { uint t = c; c = a; a = t; }
    }
    break;
  }
  }
  [branch] if ((((c & uniforms[2].z) ^ uniforms[id & 3].w) & 1) == 0) {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      c += min(c, (b << (4294967295u & 31)));
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        d ^= (b << (3u & 31));
        { precise uint t = (uint(int(a) >> (id & 31)) + (c & id)); a ^= t; }
        c = ((int(c) >= int(i0) ? d : id) - ((id & 7) < 2 ? a : b));
      } }
      [branch] if (int(uniforms[uniforms[0].z & 3].w) >= int(u)) {
        [branch] if ((min(id, 32u) & 3) != (uint(min(int(v), int(a))) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { uint t = d; d = a; a = t; }
        { precise uint t = (uint(int(b) >> (5u & 31)) >> ((a / (3074728759u | 1)) & 31)); b += t; }
        a = ((d - v) ^ array[b & 3]);
      }
      c = ((id / (id | 1)) & 16777215u);
    } }
    d ^= min((b << (d & 31)), uint(min(int(d), int(4220534298u))));
  }
  { precise uint t = (((countbits(v)) & 3) != (c & 3) ? ((id & 7) < 3 ? id : id) : (v % (2599701231u | 2))); c += t; }
  d += (countbits(d));
  a ^= ((a ^ 4294967295u) / (a | 1));
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if ((id & 7) < 4) { break; }
    [forcecase] switch (typed[uniforms[0].z & 63] & 7) {
    default: {
      [branch] if (array[d & 3] < a) {
        { uint t = c; c = d; d = t; }
      } else {
        c = min((d < d ? uniforms[0].z : b), (int(a) < int(i0) ? b : v));
      }
      [forcecase] switch (uniforms[i0 & 3].w & 7) {
      case 0: {
        { uint t = d; d = b; b = t; }
        break;
      }
      default: {
        b ^= d;
        break;
      }
      case 6: {
        [branch] if (((a | 4143721314u) & 3) != ((b >> (c & 31)) & 3)) { a = d; break; }
        break;
      }
      case 5: {
        [branch] if (int(u) >= int(((i0 & 3) != (i0 & 3) ? v : u))) { break; }
        a = ((b + d) ^ uniforms[c & 3].w);
        break;
      }
      case 1: {
        a = id;
        d ^= uint(min(int(uint(int(i0) >> (c & 31))), int(2190453738u)));
        break;
      }
      case 3: {
        [branch] if (uniforms[uniforms[3].z & 3].w >= (-u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
      break;
    }
    case 7: {
      [branch] if ((((((d ^ d) & 1) == 0 ? d : d) ^ (uint(abs(int(a))))) & 1) == 0) { discard; }
      [branch] if (min(b, c) < uint(max(int(id), int(id)))) {
        b = min((a & 585418294u), 294825253u);
      }
      break;
    }
    case 0: {
      array[array[id & 3] & 3] = (uint(int(d) >> (d & 31)) + 4294967295u);
      break;
    }
    }
    [forcecase] switch ((c < d ? uniforms[3].z : c) & 7) {
    case 1:
    default:
    case 6: {
      [branch] if ((((b - 1488402680u) ^ id) & 1) == 0) { array[max(id, a) & 3] = min(uint(int(id) >> (23754214u & 31)), (uint(abs(int(d))))); break; }
      break;
    }
    case 3:
    case 2:
    case 0: {
      [branch] if (((v + d) & 3) != (uniforms[a & 3].w & 3)) { break; }
      break;
    }
    }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  a += (firstbithigh((a >> (4294967295u & 31))));
  b ^= uniforms[2].z;
  [branch] if ((id & 7) < 1) {
    [branch] if (int((a | c)) < int(min(a, 664044297u))) { array[min(c, a) & 3] = array[(b ^ id) & 3]; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if ((u >= v ? uniforms[2].z : u) >= (v >> (2024115305u & 31))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (((max(i0, u) ^ (int(uniforms[2].z) >= int(uniforms[2].z) ? v : uniforms[1].z)) & 1) == 0) {
        { precise uint t = (firstbithigh((v + b))); c = t; }
      }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        [branch] if (int((i0 * uniforms[2].z)) < int((~u))) { break; }
      } }
      b += id;
    } }
  } else {
    [branch] if ((max(a, uniforms[3].z) & 3) != ((a & b) & 3)) {
      b ^= uint(max(int((b & a)), int(65u)));
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        a = ((id & 7) < 4 ? d : ((id & 7) < 1 ? c : a));
      } }
    }
  }
  [branch] if ((min(d, 399999827u) & 3) != (((id & 7) < 6 ? c : v) & 3)) {
    c += id;
    [branch] if (int(uint(int(b) >> (id & 31))) < int((d >= c ? b : v))) { { precise uint t = c; d ^= t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  }
  array[(b - 3795205058u) & 3] = ((b - v) * (countbits(c)));
  c += uint(int((b | 368374780u)) >> ((firstbithigh(b)) & 31));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Shape(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = (array[b & 3] >= c ? (firstbithigh(b)) : (c * a)); b ^= t; }
  { uint t = a; a = c; c = t; }
  { precise uint t = array[(a - a) & 3]; b ^= t; }
  array[(id * 641u) & 3] = (max(uniforms[0].z, v) | (a << (b & 31)));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
Varyings vs(uint vertex : SV_VertexID) {
  Varyings output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
[maxvertexcount(3)]
void gs(triangle Varyings input[3], inout TriangleStream<Varyings> stream) {
  uint4 change = Shape(input[1].values.x % 42);
  [unroll] for (uint i = 0; i < 3; ++i) {
    Varyings output = input[i];
    output.values = (output.values ^ change.yzwx) + i * 43;
    stream.Append(output);
  }
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
